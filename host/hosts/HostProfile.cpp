// Sections: the behaviours; openBVE's files; the profiles; finding a profile and its numbers.
#include "host/hosts/HostProfile.h"

#include <string>

#include "abi/HostRecords.h"

namespace atshost {

// ---- The behaviours ----

constexpr BehaviourRow kBehaviours[kBehaviourCount] = {
    {Behaviour::StartWords, "start words"},
    {Behaviour::StartHandles, "after Initialize"},
    {Behaviour::Version, "version check"},
    {Behaviour::Setters, "SetPower, SetBrake, SetReverser"},
    {Behaviour::Jump, "`jump T`"},
    {Behaviour::Frames, "Elapse"},
    {Behaviour::TimeAndCurrent, "time, current"},
    {Behaviour::Arrays, "arrays"},
    {Behaviour::Horn, "horn words"},
    {Behaviour::Dispose, "`dispose`"},
    {Behaviour::ReturnedHandles, "returned handles"},
    {Behaviour::ConstantSpeed, "constant-speed command"},
    {Behaviour::Sounds, "sounds"},
    {Behaviour::SoundSlots, "sound slots"},
    {Behaviour::Signal, "SetSignal"},
    {Behaviour::EventOrder, "beacons, doors, signals"},
    {Behaviour::Doors, "DoorOpen, DoorClose"},
    {Behaviour::MissingExports, "missing exports"},
    {Behaviour::Faults, "a fault in the plug-in"},
};

// Keeps row i of kBehaviours on the behaviour whose value is i, so that a behaviour's value can
// serve as its index. Swapping two rows stops the build here. So does leaving out the last row: it
// would be zero-filled, and its behaviour 0 would not match its index 18.
static_assert([] {
    for (int i = 0; i < kBehaviourCount; ++i) {
        if (static_cast<int>(kBehaviours[i].behaviour) != i) return false;
    }
    return true;
}());

// ---- openBVE's files ----

const std::string_view kOpenBveRepository = "github.com/leezer3/OpenBVE";
// The file positions cited in OpenBve() hold for one state of the repository, so changing this
// commit means looking up each of them again.
const std::string_view kOpenBveCommit = "bdf67e3b1bc79e839b9c07c9fd75328d347489ab";

// The first column is the short name by which the sources in OpenBve() cite a file, the second its
// path in the repository. Every file cited there has a row here; a new citation of another file
// needs one too.
const OpenBveFile kOpenBveFiles[] = {
    {"LegacyPlugin.cs", "source/TrainManager/SafetySystems/Plugin/LegacyPlugin.cs"},
    {"Plugin.cs", "source/TrainManager/SafetySystems/Plugin/Plugin.cs"},
    {"Plugin.Functions.cs", "source/TrainManager/SafetySystems/Plugin/Plugin.Functions.cs"},
    {"ProxyPlugin.cs", "source/TrainManager/SafetySystems/Plugin/ProxyPlugin.cs"},
    {"Win32PluginProxy.cs", "source/Plugins/Win32PluginProxy/Win32PluginProxy.cs"},
    {"AtsPluginProxy.cpp", "source/Plugins/AtsPluginProxy/AtsPluginProxy/AtsPluginProxy.cpp"},
    {"TrainBase.cs", "source/TrainManager/Train/TrainBase.cs"},
    {"Handles.Brake.cs", "source/TrainManager/Handles/Brake/Handles.Brake.cs"},
    {"Doors.cs", "source/TrainManager/Train/Doors.cs"},
    {"TrainDatParser.cs", "source/Plugins/Train.OpenBve/Train/BVE/TrainDatParser.cs"},
    {"GameWindow.cs", "source/OpenBVE/System/GameWindow.cs"},
    {"Game.cs", "source/OpenBVE/Game/Game.cs"},
    {"Program.cs", "source/OpenBVE/System/Program.cs"},
    {"ProcessControls.Digital.cs", "source/OpenBVE/System/Input/ProcessControls.Digital.cs"},
    {"InitializationModes.cs", "source/OpenBveApi/Runtime/Train/InitializationModes.cs"},
    {"HornTypes.cs", "source/OpenBveApi/Runtime/Train/HornTypes.cs"},
    {"Sounds.CarSound.cs", "source/SoundManager/Sounds.CarSound.cs"},
    {"Overlays.Debug.cs", "source/OpenBVE/Graphics/Renderers/Overlays.Debug.cs"},
};
// Counted from the table, so adding a row needs no second change.
const int kOpenBveFileCount = sizeof kOpenBveFiles / sizeof kOpenBveFiles[0];

// ---- The profiles ----

namespace {

// openbve passes the time of day in ms, which wraps after 24 days.
constexpr std::int32_t kOpenBveTimeModulus = 2073600000;
// openBVE's InitializationModes: -1 service brake with the safety system on, 0 emergency brake
// with it on, 1 emergency brake with it off, also where the route sets no start.
constexpr std::int32_t kOpenBveService = -1;
constexpr std::int32_t kOpenBveEmergency = 0;
constexpr std::int32_t kOpenBveSafetyOff = 1;
// openBVE's HornTypes.
constexpr std::int32_t kOpenBvePrimary = 1;
constexpr std::int32_t kOpenBveSecondary = 2;
constexpr std::int32_t kOpenBveMusic = 3;

// The text of a Source means different things by kind: here it is the reason why nothing was
// verified, while in InCode it is the places in openBVE's files that bear the value out.
constexpr Source NoSource(std::string_view why) { return {SourceKind::Unverified, why}; }
constexpr Source InCode(std::string_view where) { return {SourceKind::Code, where}; }
// The index of a behaviour's row in a profile's sources, the same numbering that the assertion on
// kBehaviours enforces.
constexpr int At(Behaviour b) { return static_cast<int>(b); }

constexpr std::string_view kClosed =
    "closed source: as plug-ins are written for it, until a recording confirms it";
constexpr std::string_view kNoBridgeSource =
    "no bridge's code or documentation was read: a model, until a recording confirms it";
constexpr std::string_view kNoMultiplexerSource =
    "no multiplexer's code or documentation was read: a model, until a recording confirms it";

// Every row of a host no source describes gives the same reason.
constexpr HostProfile Closed(std::string_view name, std::string_view description,
                             std::string_view basedOn, std::string_view why) {
    // The values every profile without a source starts from: calls and handles go through as
    // given, with no check of returned handles, no wrapping of the time and the same arrays kept
    // throughout. Bridge and Multiplexer change only what sets them apart. The initialisers must
    // stay in the order of the struct's members, and a member left out here gets its default
    // without an error. The entries of start and horn are read by position in StartValue and
    // HornValue, so their order matters as well.
    HostProfile p{
        .name = name,
        .description = description,
        .basedOn = basedOn,
        .helperProcess = false,
        .start = {ats::kStartServiceBrake, ats::kStartEmergencyBrake, ats::kStartHandlesRemoved},
        .knowsDefaultStart = false,
        .defaultStart = 0,
        .startHandles = StartHandles::None,
        .version = VersionCheck::OnRequest,
        .setters = HandleSetters::AsGiven,
        .jump = JumpRule::LikeStart,
        .frames = FrameClock::EveryFrame,
        .timeModulus = 0,
        .sendsNoCurrent = false,
        .arrays = Arrays::Kept,
        .horn = {ats::kHornPrimary, ats::kHornSecondary, ats::kHornMusic},
        .callsDispose = true,
        .handles = HandleCheck::None,
        .constantSpeed = ConstantSpeedCheck::None,
        .sounds = SoundRule::EveryFrame,
        .signals = SignalRule::AsGiven,
        .events = EventOrder::AsGiven,
        .doors = DoorRule::AsGiven,
        .missingExports = MissingExports::Refused,
        .faults = FaultOutcome::Unknown,
        .sources = {},
    };
    // The initialiser leaves the sources empty; this gives each behaviour the reason, including
    // one added later.
    for (Source& s : p.sources) s = NoSource(why);
    return p;
}

// openBVE, in its own process (32-bit) or through its helper (64-bit): the same values but where
// the helper does its own part.
constexpr HostProfile OpenBve(bool proxy) {
    // Besides the texts, the two variants differ in three values: helperProcess, constantSpeed
    // (logged once by the helper, ignored in process) and faults (the helper unloads the plug-in,
    // or the fault happens in openBVE's own process). A change to any other value here applies to
    // both.
    HostProfile p{
        .name = proxy ? "openbve-proxy" : "openbve",
        .description = proxy ? "64-bit openBVE, which plays a 32-bit plug-in in its helper process "
                               "Win32PluginProxy.exe"
                             : "openBVE (32-bit), which plays the plug-in in its own process",
        .basedOn = proxy ? "openBVE's host code: its 64-bit side and its helper process"
                         : "openBVE's host code: the in-process host of Win32 plug-ins",
        .helperProcess = proxy,
        .start = {kOpenBveService, kOpenBveEmergency, kOpenBveSafetyOff},
        .knowsDefaultStart = true,
        .defaultStart = kOpenBveSafetyOff,
        .startHandles = StartHandles::PlacedByMode,
        .version = VersionCheck::RefuseUnlessExact,
        .setters = HandleSetters::OnlyChanged,
        .jump = JumpRule::InitializeChangedHandles,
        .frames = FrameClock::OpenBve,
        .timeModulus = kOpenBveTimeModulus,
        .sendsNoCurrent = true,
        .arrays = Arrays::Kept,
        .horn = {kOpenBvePrimary, kOpenBveSecondary, kOpenBveMusic},
        .callsDispose = false,
        .handles = HandleCheck::OpenBve,
        .constantSpeed = proxy ? ConstantSpeedCheck::LoggedOnce : ConstantSpeedCheck::Ignored,
        .sounds = SoundRule::OnChange,
        .signals = SignalRule::OnAspectChange,
        .events = EventOrder::BeforeElapse,
        .doors = DoorRule::OnTransition,
        .missingExports = MissingExports::CallsNothing,
        .faults = proxy ? FaultOutcome::HelperUnloads : FaultOutcome::InProcess,
        .sources = {},
    };
    // Unlike in Closed, no loop fills these rows: a behaviour without an assignment below would
    // keep an empty source and no build error would tell. A new behaviour therefore needs its own
    // row here. Where the two variants run different code for the same behaviour, proxy picks the
    // citation.
    Source* s = p.sources;
    s[At(Behaviour::StartWords)] =
        InCode("InitializationModes.cs; Plugin.Functions.cs:175; Game.cs:62 (none set: 1)");
    s[At(Behaviour::StartHandles)] =
        InCode(proxy ? "TrainDatParser.cs:1293-1300, 1306-1357; ProxyPlugin.cs:118-133; "
                       "Plugin.cs:500-563"
                     : "TrainDatParser.cs:1293-1300, 1306-1357; LegacyPlugin.cs:166-168, "
                       "278-280; Plugin.cs:500-563");
    s[At(Behaviour::Version)] =
        InCode(proxy ? "Win32PluginProxy.cs:120-134; Plugin.Functions.cs:99-103, 302-315"
                     : "LegacyPlugin.cs:224-250; Plugin.Functions.cs:99-103");
    s[At(Behaviour::Setters)] = InCode("Plugin.cs:500-563");
    s[At(Behaviour::Jump)] = InCode(proxy ? "TrainBase.cs:967-1104; Win32PluginProxy.cs:190-201"
                                          : "TrainBase.cs:967-1104; LegacyPlugin.cs:319-334");
    s[At(Behaviour::Frames)] = InCode("GameWindow.cs:325-343, 372-389; TrainBase.cs:472-478");
    s[At(Behaviour::TimeAndCurrent)] =
        InCode(proxy ? "Win32PluginProxy.cs:204-285" : "LegacyPlugin.cs:349, 355");
    s[At(Behaviour::Arrays)] =
        InCode(proxy ? "Win32PluginProxy.cs:39-40, 268-276; ProxyPlugin.cs:196-199"
                     : "LegacyPlugin.cs:134, 173-174, 281-292, 361, 411-422");
    s[At(Behaviour::Horn)] = InCode("HornTypes.cs; ProcessControls.Digital.cs:585-601");
    s[At(Behaviour::Dispose)] =
        InCode(proxy ? "Win32PluginProxy.cs:120-134, 175-188" : "LegacyPlugin.cs:235-250, 296-317");
    s[At(Behaviour::ReturnedHandles)] = InCode(
        "Plugin.cs:215-216, 257-492 (the brake's range test: 463); Handles.Brake.cs, "
        "Update; TrainBase.cs:470-533; Overlays.Debug.cs:225");
    // One of the behaviours where the variants differ in value and not just in the code cited:
    // LoggedOnce rests on the first text, Ignored on the second.
    s[At(Behaviour::ConstantSpeed)] = InCode(proxy ? "Win32PluginProxy.cs:237, 242-267"
                                                   : "LegacyPlugin.cs:114-119, 360, 365-376; "
                                                     "Plugin.cs:215");
    s[At(Behaviour::Sounds)] =
        InCode(proxy ? "ProxyPlugin.cs:200-257; Win32PluginProxy.cs:270-276; "
                       "Sounds.CarSound.cs:110-140"
                     : "LegacyPlugin.cs:381-437; Sounds.CarSound.cs:110-140");
    s[At(Behaviour::SoundSlots)] =
        InCode(proxy ? "ProxyPlugin.cs:200-257" : "LegacyPlugin.cs:381-437");
    s[At(Behaviour::Signal)] = InCode(proxy ? "Plugin.cs:608-651; ProxyPlugin.cs:302-308"
                                            : "Plugin.cs:608-651; LegacyPlugin.cs:552-566");
    s[At(Behaviour::EventOrder)] = InCode("TrainBase.cs:470-533, 817-843");
    s[At(Behaviour::Doors)] = InCode("Doors.cs:165-258; LegacyPlugin.cs:524-550");
    s[At(Behaviour::MissingExports)] = InCode("AtsPluginProxy.cpp:86-181, 210-297");
    // The first text backs HelperUnloads, the second InProcess; the citation must change together
    // with the faults value above.
    s[At(Behaviour::Faults)] =
        InCode(proxy ? "ProxyPlugin.cs:143-153, 169-191, 260-264"
                     : "AtsPluginProxy.cpp:62-85, 210-297; Program.cs:312-322");
    return p;
}

// Takes the profile from Closed and overrides three values. The sources stay as Closed filled
// them, so the overridden rows too are reported as unverified, with kNoBridgeSource as the reason.
constexpr HostProfile Bridge() {
    HostProfile p = Closed(
        "bridge",
        "a third-party bridge DLL through which a 64-bit simulator plays a 32-bit plug-in in a "
        "helper process",
        "no source: what crossing into a helper process makes of the calls (the arrays copied "
        "into fresh ones for every call) and a bridge that answers GetPluginVersion itself",
        kNoBridgeSource);
    p.helperProcess = true;
    p.version = VersionCheck::AnsweredByHost;
    // Replaces Closed's Arrays::Kept: each call gets fresh arrays, so a plug-in cannot count on
    // finding the same ones at its next call.
    p.arrays = Arrays::CopiedPerCall;
    return p;
}

// Also built on Closed, but helperProcess stays false: this host is modelled in the simulator's
// own process. The driver's handles are held back until Elapse instead of being passed on as
// given, and the arrays are shared with the other plug-ins of the chain.
constexpr HostProfile Multiplexer() {
    HostProfile p = Closed("multiplexer", "a third-party host DLL that chains several plug-ins",
                           "no source: a host that holds the driver's handles for the chained "
                           "plug-ins and shares its arrays with them",
                           kNoMultiplexerSource);
    p.version = VersionCheck::AnsweredByHost;
    p.setters = HandleSetters::HeldUntilElapse;
    p.arrays = Arrays::Shared;
    return p;
}

}  // namespace

// The first row is the default that DefaultHostProfile returns, so a new profile must not go
// before bve4 unless the default is meant to change. The order is also the one in which
// HostProfileNames lists the names.
const HostProfile kHostProfiles[] = {
    Closed("bve4", "BVE 4, the simulator the interface was made for",
           "no source: BVE 4 is closed; the interface as plug-ins are written for it", kClosed),
    Closed("bve5", "BVE 5, which loads the plug-in a vehicle file names with Ats32",
           "no source: BVE 5 is closed; played as BVE 4 calls a plug-in", kClosed),
    Closed("bve6", "BVE 6, which loads the 64-bit plug-in a vehicle file names with Ats64",
           "no source: BVE 6 is closed; played as BVE 4 calls a plug-in", kClosed),
    OpenBve(false),
    OpenBve(true),
    Bridge(),
    Multiplexer(),
};
const int kHostProfileCount = sizeof kHostProfiles / sizeof kHostProfiles[0];

// ---- Finding a profile and its numbers ----

const HostProfile& DefaultHostProfile() { return kHostProfiles[0]; }

// The name must match exactly, including case: "BVE4" finds nothing. The result is null for an
// unknown name, and otherwise points into the static table, so the caller neither frees it nor has
// to copy it.
const HostProfile* FindHostProfile(std::string_view name) {
    for (const HostProfile& profile : kHostProfiles) {
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

// Builds the list on the first call and keeps it in a static string, so the pointer returned stays
// valid for later use and must not be freed. With the seven profiles above the text is "bve4,
// bve5, bve6, openbve, openbve-proxy, bridge or multiplexer".
const char* HostProfileNames() {
    static const std::string names = [] {
        std::string list;
        for (int i = 0; i < kHostProfileCount; ++i) {
            // The separator goes before each name but the first; at i = 6, the last of seven, it
            // is " or " instead of a comma.
            if (i > 0) list += i + 1 == kHostProfileCount ? " or " : ", ";
            list += kHostProfiles[i].name;
        }
        return list;
    }();
    return names.c_str();
}

// The word's numeric value is the position in start, so the enumeration must keep the order in
// which the profiles fill that array. The same word can give another number on another host:
// position 0 is ats::kStartServiceBrake in the profiles built by Closed and -1 in openBVE's.
std::int32_t StartValue(const HostProfile& profile, StartWord word) {
    return profile.start[static_cast<int>(word)];
}

// Works by position like StartValue: the profiles fill horn with the primary, the secondary and
// the music horn, in that order.
std::int32_t HornValue(const HostProfile& profile, HornWord word) {
    return profile.horn[static_cast<int>(word)];
}

// Turns a time into the one this host would pass to Elapse. A modulus of 0 means that the host
// does not wrap, and the time goes through unchanged, even when negative. Otherwise the result
// lies from 0 to one below the modulus: with openBVE's 2073600000, a time of 2073600500 becomes
// 500.
std::int32_t ElapseTime(const HostProfile& profile, std::int32_t time) {
    if (profile.timeModulus == 0) return time;
    // The host's clock never reads below 0, so the remainder is taken towards minus infinity.
    const std::int32_t r = time % profile.timeModulus;
    // The remainder in C++ takes the sign of the time, so a negative one is moved up by one
    // modulus: -1000 gives r = -1000 and then 2073599000. The sum cannot overflow, since r is
    // negative whenever the modulus is added.
    return r < 0 ? r + profile.timeModulus : r;
}

}  // namespace atshost
