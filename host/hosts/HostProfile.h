// The simulators that load BVE 4 ATS plug-ins, and how each of them calls one. A profile is one
// row of data that the run loop consults (the loop itself is the same for every host), and for
// each behaviour it states where that comes from: the host's code (openBVE's, by file and line),
// its documentation, or nothing yet (unverified). `atshost run --explain` and the README's table
// are made from it (host/hosts/ProfileText.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace atshost {

// What the host does with the plug-in's version.
enum class VersionCheck : std::uint8_t {
    OnRequest,          // asked only when the scenario says `version`
    RefuseUnlessExact,  // asked right after Load; anything but the interface version is refused
    AnsweredByHost,     // the host answers for the plug-in, which is never asked
};

// What follows Initialize.
enum class StartHandles : std::uint8_t {
    None,          // nothing: the handles stay where the driver put them
    PlacedByMode,  // the host places brake and reverser by the start mode and sends all three
};

// When the driver's handle moves reach SetPower, SetBrake and SetReverser.
enum class HandleSetters : std::uint8_t {
    AsGiven,          // every one, at once
    OnlyChanged,      // only a value that differs from the driver's handle as it stood
    HeldUntilElapse,  // held, and sent before the next Elapse if the plug-in last got another
};

// What a jump to a station (`jump T`) makes of the calls.
enum class JumpRule : std::uint8_t {
    LikeStart,                 // Initialize with the last start's value, as a start
    InitializeChangedHandles,  // Initialize, then SetBrake and SetPower where the jump moved them
};

// When the host calls Elapse.
enum class FrameClock : std::uint8_t {
    EveryFrame,  // once for every frame of the scenario
    // openBVE's clock: none on the first frame after loading nor on a step of no time, a step
    // over 0.5 s in up to two pieces, and none for a piece over 1000 s
    OpenBve,
};

// The panel and sound arrays that Elapse receives.
enum class Arrays : std::uint8_t {
    Kept,           // the host's own, kept across frames
    CopiedPerCall,  // fresh arrays for every call, the host's values copied in and out
    Shared,         // kept, and shared by the plug-ins the host chains
};

// What the host makes of the handles Elapse returns.
enum class HandleCheck : std::uint8_t {
    None,     // used as they come
    OpenBve,  // checked per handle, the driver's handle used for one out of range (OpenBveTrain.h)
};

// What the host makes of a constant-speed command (the fourth handle field) other than 0, 1, 2.
enum class ConstantSpeedCheck : std::uint8_t {
    None,        // nothing is known of it
    Ignored,     // ignored: the invalid mark it sets is cleared in the same frame
    LoggedOnce,  // ignored, with one line in the host's console until a known one comes
};

// How the host reads the sound array after a frame.
enum class SoundRule : std::uint8_t {
    EveryFrame,  // every slot on every frame: -10000 stop, 0 loop, 1 play once, 2 continue
    OnChange,    // a slot only when its value changed: -10000 stop, -9999 to 0 loop at volume
                 // (v + 10000) / 10000 (or the volume of what plays), 1 a new sound once and set
                 // back to 2 by the host, 2 continue
};

// When SetSignal reaches the plug-in.
enum class SignalRule : std::uint8_t {
    AsGiven,         // every one
    OnAspectChange,  // the first, then only when the current section's aspect changes
};

// When beacons, doors and signals reach the plug-in.
enum class EventOrder : std::uint8_t {
    AsGiven,       // where the scenario states them
    BeforeElapse,  // at the next frame the host plays: beacons, then doors, then the signal
};

// When DoorOpen and DoorClose reach the plug-in.
enum class DoorRule : std::uint8_t {
    AsGiven,       // every one
    OnTransition,  // only when the doors go from closed to open or back; they start closed
};

// What the host does with a plug-in that lacks exports.
enum class MissingExports : std::uint8_t {
    Refused,       // it cannot be played
    CallsNothing,  // a missing export is a call that does nothing; GetPluginVersion reads 0
};

// What becomes of the train when the plug-in faults.
enum class FaultOutcome : std::uint8_t {
    Unknown,        // nothing is known of it
    InProcess,      // a fault in the host's own process, whose outcome its code does not decide
    HelperUnloads,  // the helper process dies: the host unloads the plug-in, the train runs on
};

// The words of a scenario that name the simulator's meaning; each host sends its own number.
enum class StartWord : std::uint8_t { Service, Emergency, Removed };
enum class HornWord : std::uint8_t { Primary, Secondary, Music };
inline constexpr int kStartWordCount = 3;
inline constexpr int kHornWordCount = 3;

// The behaviours every profile states, each a row of --explain and of the README's table, in
// the order of kBehaviours.
enum class Behaviour : std::uint8_t {
    StartWords,
    StartHandles,
    Version,
    Setters,
    Jump,
    Frames,
    TimeAndCurrent,
    Arrays,
    Horn,
    Dispose,
    ReturnedHandles,
    ConstantSpeed,
    Sounds,
    SoundSlots,
    Signal,
    EventOrder,
    Doors,
    MissingExports,
    Faults,
};
inline constexpr int kBehaviourCount = 19;

struct BehaviourRow {
    Behaviour behaviour;
    const char* title;  // "start of a run"
};
extern const BehaviourRow kBehaviours[kBehaviourCount];

// Where a behaviour of a profile comes from.
enum class SourceKind : std::uint8_t {
    Code,        // the host's code, by file and line (openBVE's: see kOpenBveFiles)
    Docs,        // the host's documentation
    Unverified,  // no source: what a plug-in author expects, until a recording confirms it
};

struct Source {
    SourceKind kind;
    std::string_view where;  // code: "LegacyPlugin.cs:235-250"; docs: the page; else: why
};

struct HostProfile {
    std::string_view name;
    std::string_view description;
    std::string_view basedOn;             // what the profile as a whole follows
    bool helperProcess;                   // the host plays the plug-in in a process of its own
    std::int32_t start[kStartWordCount];  // Initialize's argument for each start word
    bool knowsDefaultStart;               // whether the start of a route that sets none is known
    std::int32_t defaultStart;            // and then Initialize's argument for it
    StartHandles startHandles;
    VersionCheck version;
    HandleSetters setters;
    JumpRule jump;
    FrameClock frames;
    std::int32_t timeModulus;  // the time Elapse gets is taken modulo this; 0: as given
    bool sendsNoCurrent;       // Elapse always gets a current of 0
    Arrays arrays;
    std::int32_t horn[kHornWordCount];  // HornBlow's argument for each horn word
    bool callsDispose;
    HandleCheck handles;
    ConstantSpeedCheck constantSpeed;
    SoundRule sounds;
    SignalRule signals;
    EventOrder events;
    DoorRule doors;
    MissingExports missingExports;
    FaultOutcome faults;
    Source sources[kBehaviourCount];  // by Behaviour

    const Source& SourceOf(Behaviour b) const { return sources[static_cast<int>(b)]; }
};

// The profiles atshost knows, the first being the default.
extern const HostProfile kHostProfiles[];
extern const int kHostProfileCount;

// openBVE's files that the code sources name, by the short name they use, with their path in
// openBVE's repository at the commit read.
struct OpenBveFile {
    std::string_view name;  // "LegacyPlugin.cs"
    std::string_view path;  // "source/TrainManager/SafetySystems/Plugin/LegacyPlugin.cs"
};
extern const OpenBveFile kOpenBveFiles[];
extern const int kOpenBveFileCount;
extern const std::string_view kOpenBveRepository;  // "github.com/leezer3/OpenBVE"
extern const std::string_view kOpenBveCommit;      // the commit whose lines the sources give

// The host a scenario is played as when none is chosen: BVE 4.
const HostProfile& DefaultHostProfile();

// The profile of that name, or null.
const HostProfile* FindHostProfile(std::string_view name);

// "bve4, bve5, ... or multiplexer", for messages that list the names.
const char* HostProfileNames();

// A start or horn word as this host sends it.
std::int32_t StartValue(const HostProfile& profile, StartWord word);
std::int32_t HornValue(const HostProfile& profile, HornWord word);

// The time this host passes to Elapse for a frame at time ms of the scenario.
std::int32_t ElapseTime(const HostProfile& profile, std::int32_t time);

// Whether this host calls Elapse once per frame with the state and arrays as it gets them, sends
// nothing before it and takes the answer as it is. A field added to HostProfile that changes the
// call, what precedes it or its answer belongs here too.
constexpr bool CallsElapseAsGiven(const HostProfile& profile) {
    return profile.frames == FrameClock::EveryFrame &&
           profile.setters != HandleSetters::HeldUntilElapse && profile.timeModulus == 0 &&
           !profile.sendsNoCurrent && profile.arrays != Arrays::CopiedPerCall &&
           profile.handles == HandleCheck::None &&
           profile.constantSpeed == ConstantSpeedCheck::None &&
           profile.events == EventOrder::AsGiven;
}

}  // namespace atshost
