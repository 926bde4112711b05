// Each host's way of calling a plug-in: the calls that reach it, in order and with their
// arguments, for the same scenario steps; and what each host makes of the answers. The openBVE
// cases give the values its host code gives.
//
//   CallLog, Host                 a plug-in that logs its calls, and one host around it
//   the same steps, every host    the calls in order; start and horn words
//   openbve: starts and jumps     the handles it places, rounded half to even; a jump's calls
//   openbve: frames               its clock: no Elapse, one or two for a frame
//   openbve: answers              the check per handle, the brake's delayed changes, the
//                                 constant-speed command, refusal, sound set back, time
//   openbve: events               beacons, doors, signal before Elapse; only changes; exports
//   bridge, multiplexer           fresh arrays per call; held handle moves
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/hosts/ProfiledPlugin.h"

namespace atshost {
namespace {

// Logs every call it gets; Elapse answers with `answer` and writes `soundValue` to sound[3].
class CallLog final : public Plugin {
  public:
    void Load() override { Log("Load"); }
    void Dispose() override { Log("Dispose"); }
    std::int32_t GetPluginVersion() override {
        Log("GetPluginVersion");
        return version;
    }
    void SetVehicleSpec(const ats::VehicleSpec& s) override {
        Log("SetVehicleSpec", s.brakeNotches);
    }
    void Initialize(std::int32_t p) override { Log("Initialize", p); }
    ats::HandleCommand Elapse(const ats::VehicleState& v, std::int32_t* panel,
                              std::int32_t* sound) override {
        Log("Elapse", v.time);
        panels.push_back(panel);
        seenPanel0.push_back(panel[0]);
        panel[0] = v.time;
        sound[3] = soundValue;
        return answer;
    }
    void SetPower(std::int32_t n) override { Log("SetPower", n); }
    void SetBrake(std::int32_t n) override { Log("SetBrake", n); }
    void SetReverser(std::int32_t n) override { Log("SetReverser", n); }
    void KeyDown(std::int32_t k) override { Log("KeyDown", k); }
    void KeyUp(std::int32_t k) override { Log("KeyUp", k); }
    void HornBlow(std::int32_t h) override { Log("HornBlow", h); }
    void DoorOpen() override { Log("DoorOpen"); }
    void DoorClose() override { Log("DoorClose"); }
    void SetSignal(std::int32_t s) override { Log("SetSignal", s); }
    void SetBeaconData(const ats::BeaconData& b) override { Log("SetBeaconData", b.type); }
    void Reload() override { Log("Reload"); }

    std::string Calls() {
        std::string all;
        for (const std::string& c : calls) all += (all.empty() ? "" : " ") + c;
        calls.clear();
        return all;
    }

    std::int32_t version = ats::kInterfaceVersion;
    ats::HandleCommand answer{};
    std::int32_t soundValue = 2;
    std::vector<std::string> calls;
    std::vector<const std::int32_t*> panels;
    std::vector<std::int32_t> seenPanel0;

  private:
    void Log(const char* name) { calls.push_back(name); }
    void Log(const char* name, std::int32_t v) {
        calls.push_back(std::string(name) + "(" + std::to_string(v) + ")");
    }
};

ats::VehicleSpec Spec(std::int32_t brakeNotches, std::int32_t powerNotches) {
    return {brakeNotches, powerNotches, 0, 0, 0};
}

struct Host {
    explicit Host(const char* name, HostSetup setup = {})
        : profile(*FindHostProfile(name)), host(profile, log, setup) {}
    // A frame of the scenario, as the run loop plays it: the host's Elapse calls for it; the
    // answer of the last.
    ats::HandleCommand Frame(std::int32_t time) {
        FrameTimes times;
        const int n = host.PlanFrame(time, times);
        ats::HandleCommand last{};
        for (int i = 0; i < n; ++i) {
            ats::VehicleState v{};
            v.time = times[i];
            last = host.Elapse(v, panel, sound);
        }
        return last;
    }
    // Loaded and started on a vehicle of brakeNotches, with the first frame (no Elapse) behind.
    void Start(std::int32_t brakeNotches, std::int32_t mode, BrakeSystem system = {},
               std::int32_t delayMs = 0) {
        host.Load();
        host.SetTrainBrake({system, delayMs});
        host.SetVehicleSpec(Spec(brakeNotches, 5));
        host.Initialize(mode);
        Frame(0);
        log.calls.clear();
        host.TakeNotes();
    }
    std::vector<std::string> Notes(HostNoteKind kind) {
        std::vector<std::string> those;
        for (const HostNote& note : host.TakeNotes()) {
            if (note.kind == kind) those.push_back(note.text);
        }
        return those;
    }
    int Count(HostNoteKind kind) { return static_cast<int>(Notes(kind).size()); }
    const HostProfile& profile;
    CallLog log;
    ProfiledPlugin host;
    std::int32_t panel[256] = {};
    std::int32_t sound[256] = {};
};

bool Has(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& n : notes) {
        if (n.find(part) != std::string::npos) return true;
    }
    return false;
}

// ---- The same steps, every host ----

TEST(HostProfiles, TheSameStepsReachThePluginAsEachHostCallsIt) {
    struct Row {
        const char* profile;
        const char* calls;
    };
    const char* const bve4 =
        "Load SetVehicleSpec(8) SetPower(2) SetPower(2) Initialize(1) HornBlow(2) Elapse(100) "
        "Elapse(100) Elapse(116) GetPluginVersion Dispose";
    // openBVE places the emergency brake for Initialize(0); it plays no first frame after
    // loading, nor a frame of no time.
    const char* const openbve =
        "Load GetPluginVersion SetVehicleSpec(8) SetPower(2) Initialize(0) SetPower(2) "
        "SetBrake(9) SetReverser(0) HornBlow(3) Elapse(116) GetPluginVersion";
    const Row rows[] = {
        {"bve4", bve4},
        {"bve5", bve4},
        {"bve6", bve4},
        {"openbve", openbve},
        {"openbve-proxy", openbve},
        {"bridge",
         "Load SetVehicleSpec(8) SetPower(2) SetPower(2) Initialize(1) HornBlow(2) Elapse(100) "
         "Elapse(100) Elapse(116) Dispose"},
        {"multiplexer",
         "Load SetVehicleSpec(8) Initialize(1) HornBlow(2) SetPower(2) SetBrake(0) SetReverser(0) "
         "Elapse(100) Elapse(100) Elapse(116) Dispose"},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kHostProfileCount));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        Host h(row.profile);
        h.host.Load();
        h.host.SetVehicleSpec(Spec(8, 5));
        h.host.SetPower(2);
        h.host.SetPower(2);
        h.host.Initialize(StartValue(h.profile, StartWord::Emergency));
        h.host.HornBlow(HornValue(h.profile, HornWord::Music));
        h.Frame(100);
        h.Frame(100);
        h.Frame(116);
        EXPECT_EQ(h.host.GetPluginVersion(), ats::kInterfaceVersion);
        h.host.Dispose();
        EXPECT_EQ(h.log.Calls(), row.calls);
        EXPECT_EQ(h.Count(HostNoteKind::Refused) + h.Count(HostNoteKind::Invalid), 0);
    }
}

TEST(HostProfiles, StartAndHornWords) {
    struct Row {
        const char* profile;
        std::int32_t service, emergency, removed, primary, secondary, music;
    };
    const Row rows[] = {
        {"bve4", 0, 1, 2, 0, 1, 2},           {"bve5", 0, 1, 2, 0, 1, 2},
        {"bve6", 0, 1, 2, 0, 1, 2},           {"openbve", -1, 0, 1, 1, 2, 3},
        {"openbve-proxy", -1, 0, 1, 1, 2, 3}, {"bridge", 0, 1, 2, 0, 1, 2},
        {"multiplexer", 0, 1, 2, 0, 1, 2},
    };
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kHostProfileCount));
    for (const Row& r : rows) {
        const HostProfile& p = *FindHostProfile(r.profile);
        EXPECT_EQ(StartValue(p, StartWord::Service), r.service) << r.profile;
        EXPECT_EQ(StartValue(p, StartWord::Emergency), r.emergency) << r.profile;
        EXPECT_EQ(StartValue(p, StartWord::Removed), r.removed) << r.profile;
        EXPECT_EQ(HornValue(p, HornWord::Primary), r.primary) << r.profile;
        EXPECT_EQ(HornValue(p, HornWord::Secondary), r.secondary) << r.profile;
        EXPECT_EQ(HornValue(p, HornWord::Music), r.music) << r.profile;
    }
    EXPECT_EQ(&DefaultHostProfile(), FindHostProfile("bve4"));
    EXPECT_EQ(FindHostProfile("BVE4"), nullptr);
    EXPECT_STREQ(HostProfileNames(),
                 "bve4, bve5, bve6, openbve, openbve-proxy, bridge or multiplexer");
    EXPECT_EQ(FindHostProfile("openbve")->defaultStart, 1);
}

TEST(HostProfiles, EveryRowHasASourceAndACodeSourceNamesOpenBvesFiles) {
    for (int i = 0; i < kHostProfileCount; ++i) {
        const HostProfile& p = kHostProfiles[i];
        const bool openBve = p.name.starts_with("openbve");
        for (const BehaviourRow& row : kBehaviours) {
            SCOPED_TRACE(std::string(p.name) + ": " + row.title);
            const Source& source = p.SourceOf(row.behaviour);
            EXPECT_FALSE(source.where.empty());
            // openBVE's rows come from its code; no other host's code was read.
            EXPECT_EQ(source.kind, openBve ? SourceKind::Code : SourceKind::Unverified);
            if (source.kind != SourceKind::Code) continue;
            // "File.cs:1-2, 5; Other.cs": each part starts with a file of kOpenBveFiles.
            std::string_view rest = source.where;
            while (!rest.empty()) {
                const std::size_t end = rest.find("; ");
                const std::string_view part = rest.substr(0, end);
                const std::string_view file = part.substr(0, part.find_first_of(":, "));
                bool listed = false;
                for (int f = 0; f < kOpenBveFileCount; ++f) listed |= kOpenBveFiles[f].name == file;
                EXPECT_TRUE(listed) << file;
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            }
        }
    }
}

// ---- openbve: starts and jumps ----

TEST(OpenBveHandles, RoundsHalfToEvenAsDotNetDoes) {
    // round(0.7 N) for N = 1 to 20: 3.5 and 10.5 round to the even neighbour.
    const std::int32_t expected[] = {1, 1, 2, 3,  4,  4,  5,  6,  6,  7,
                                     8, 8, 9, 10, 10, 11, 12, 13, 13, 14};
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(RoundHalfToEven(0.7 * n), expected[n - 1]) << n;
    EXPECT_EQ(RoundHalfToEven(2.5), 2);
    EXPECT_EQ(RoundHalfToEven(-0.5), 0);
}

TEST(OpenBveHandles, AStartPlacesTheHandlesByItsModeAndSendsAllThree) {
    struct Row {
        BrakeSystem system;
        std::int32_t notches, mode;
        const char* calls;
    };
    const Row rows[] = {
        // Service (-1): round(0.7 N) and the reverser forward; the rest: the emergency brake.
        {BrakeSystem::Notched, 8, -1, "Initialize(-1) SetPower(0) SetBrake(6) SetReverser(1)"},
        {BrakeSystem::Notched, 5, -1, "Initialize(-1) SetPower(0) SetBrake(4) SetReverser(1)"},
        {BrakeSystem::Notched, 8, 0, "Initialize(0) SetPower(0) SetBrake(9) SetReverser(0)"},
        {BrakeSystem::Notched, 8, 1, "Initialize(1) SetPower(0) SetBrake(9) SetReverser(0)"},
        {BrakeSystem::Notched, 8, 2, "Initialize(2) SetPower(0) SetBrake(9) SetReverser(0)"},
        // A hold brake is a notch of the spec's N: 7 service notches, sent one higher.
        {BrakeSystem::HoldBrake, 8, -1, "Initialize(-1) SetPower(0) SetBrake(6) SetReverser(1)"},
        {BrakeSystem::HoldBrake, 6, -1, "Initialize(-1) SetPower(0) SetBrake(5) SetReverser(1)"},
        {BrakeSystem::HoldBrake, 8, 0, "Initialize(0) SetPower(0) SetBrake(9) SetReverser(0)"},
        // An automatic air brake: service 2, emergency 3, whatever N.
        {BrakeSystem::AutomaticAir, 2, -1, "Initialize(-1) SetPower(0) SetBrake(2) SetReverser(1)"},
        {BrakeSystem::AutomaticAir, 2, 0, "Initialize(0) SetPower(0) SetBrake(3) SetReverser(0)"},
        {BrakeSystem::AutomaticAir, 2, 1, "Initialize(1) SetPower(0) SetBrake(3) SetReverser(0)"},
    };
    for (const Row& r : rows) {
        Host h("openbve");
        h.host.Load();
        h.host.SetTrainBrake({r.system, 0});
        h.host.SetVehicleSpec(Spec(r.notches, 5));
        h.log.calls.clear();
        h.host.Initialize(r.mode);
        EXPECT_EQ(h.log.Calls(), r.calls) << static_cast<int>(r.system) << " " << r.notches;
    }
}

TEST(OpenBveHandles, AJumpSendsInitializeAndOnlyTheHandlesItMoved) {
    Host h("openbve");
    h.Start(8, -1);  // the brake at 6, the reverser forward
    h.host.SetPower(3);
    h.Frame(60000);
    h.log.calls.clear();
    h.host.Jump(30000);  // back in time, to an earlier station
    EXPECT_EQ(h.log.Calls(), "Initialize(-1) SetBrake(8) SetPower(0)");
    // The clock reads the station's time: the next frame is a step from there.
    h.Frame(30016);
    EXPECT_EQ(h.log.Calls(), "Elapse(30016)");

    // With the emergency brake on only the power moves; nothing moved, nothing is sent.
    Host e("openbve");
    e.Start(8, 0);
    e.host.Jump(5000);
    EXPECT_EQ(e.log.Calls(), "Initialize(0)");

    // Other hosts jump as they start, which is all that is known.
    Host b("bve4");
    b.host.Initialize(1);
    b.log.calls.clear();
    b.host.Jump(5000);
    EXPECT_EQ(b.log.Calls(), "Initialize(1)");
    EXPECT_TRUE(Has(b.Notes(HostNoteKind::Info), "not known"));
}

// ---- openbve: frames ----

TEST(OpenBveFrames, TheClockDecidesHowManyElapseCallsAFrameIs) {
    struct Row {
        std::int32_t time;
        const char* calls;
    };
    const Row rows[] = {
        {1000, ""},                                    // the first frame after loading: a step of 0
        {1000, ""},                                    // no time passed
        {1016, "Elapse(1016)"},                        //
        {1616, "Elapse(1616)"},                        // 600 ms: round(1.2) = 1 piece
        {2366, "Elapse(1991) Elapse(2366)"},           // 750 ms: round(1.5) = 2
        {3366, "Elapse(2866) Elapse(3366)"},           // 1 s: two pieces of 0.5 s
        {4616, "Elapse(3991) Elapse(4616)"},           // 1.25 s: round(2.5) = 2, no more than 2
        {2004616, "Elapse(1004616) Elapse(2004616)"},  // 2000 s: two pieces of 1000 s
        {4004618, ""},                 // 2000.002 s: two pieces over 1000 s, skipped
        {4004600, "Elapse(4004600)"},  // back in time without a jump: one frame
    };
    Host h("openbve");
    h.host.Load();
    h.log.calls.clear();
    for (const Row& r : rows) {
        h.Frame(r.time);
        EXPECT_EQ(h.log.Calls(), r.calls) << r.time;
    }
    // Loaded again, the first frame is again no Elapse.
    h.host.Reload();
    h.host.Load();
    h.log.calls.clear();
    h.Frame(5000);
    EXPECT_EQ(h.log.Calls(), "");
}

// ---- openbve: answers ----

TEST(OpenBveAnswers, EachHandleIsCheckedOnItsOwn) {
    struct Row {
        BrakeSystem system;
        ats::HandleCommand answer;
        ats::HandleCommand used;
        bool invalid;
        bool unchecked;
    };
    // The driver: brake 3, power 1, reverser 1; 8 brake notches, 5 power notches.
    const Row rows[] = {
        {BrakeSystem::Notched, {9, 5, -1, 0}, {9, 5, -1, 0}, false, false},
        {BrakeSystem::Notched, {0, 9, 1, 0}, {0, 1, 1, 0}, true, false},    // power 9 of 5
        {BrakeSystem::Notched, {0, 0, 2, 0}, {0, 0, 1, 0}, true, false},    // reverser 2
        {BrakeSystem::Notched, {0, -1, -2, 0}, {0, 1, 1, 0}, true, false},  // both
        // A notched brake with no delayed change pending takes any number.
        {BrakeSystem::Notched, {1000, 0, 0, 0}, {1000, 0, 0, 0}, false, true},
        {BrakeSystem::Notched, {-1, 0, 0, 0}, {-1, 0, 0, 0}, false, true},
        // A hold brake's range is checked: 0 to N + 1.
        {BrakeSystem::HoldBrake, {9, 0, 0, 0}, {9, 0, 0, 0}, false, false},
        {BrakeSystem::HoldBrake, {10, 0, 0, 0}, {3, 0, 0, 0}, true, false},
        // An air brake out of 0 to 3 keeps the plug-in's last brake (2, service, here).
        {BrakeSystem::AutomaticAir, {4, 0, 0, 0}, {2, 0, 0, 0}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.answer.brake) + "," + std::to_string(r.answer.power) + "," +
                     std::to_string(r.answer.reverser));
        Host h("openbve");
        h.Start(8, 0, r.system);
        h.host.SetBrake(3);
        h.host.SetPower(1);
        h.host.SetReverser(1);
        h.log.answer = {2, 0, 0, 0};
        h.Frame(16);
        h.log.answer = r.answer;
        const ats::HandleCommand got = h.Frame(32);
        EXPECT_EQ(got, r.used);
        const std::vector<HostNote> notes = h.host.TakeNotes();
        int invalid = 0;
        bool unchecked = false;
        for (const HostNote& n : notes) {
            invalid += n.kind == HostNoteKind::Invalid;
            unchecked = unchecked || n.text.find("taken as it comes") != std::string::npos;
        }
        EXPECT_EQ(invalid, r.invalid ? 1 : 0);
        EXPECT_EQ(unchecked, r.unchecked);
        // Under BVE 4 the same answer is used as it comes.
        Host b("bve4");
        b.host.SetVehicleSpec(Spec(8, 5));
        b.log.answer = r.answer;
        EXPECT_EQ(b.Frame(16), r.answer);
        EXPECT_EQ(b.Count(HostNoteKind::Invalid), 0);
    }
}

TEST(OpenBveAnswers, ABrakeOutOfRangeIsInvalidOnlyWhileADelayedChangeIsPending) {
    // 8 notches, a delay of 1 s a notch; the plug-in answers brake 1000.
    Host h("openbve");
    h.Start(8, -1, BrakeSystem::Notched, 1000);  // the brake applied at 6, the plug-in's at 0
    h.log.answer = {6, 0, 0, 0};
    h.Frame(16);  // the brake moves from 6 towards 0: a change is pending
    h.host.TakeNotes();
    h.log.answer = {1000, 0, 0, 0};
    EXPECT_EQ(h.Frame(32).brake, 6);  // the driver's
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 1);
    // Answering 6 again, the brake reaches it by the second piece of a long frame: nothing is
    // pending then, and any number is taken; the next frame the train moves towards it, and it
    // is pending again.
    h.log.answer = {6, 0, 0, 0};
    h.Frame(5000);
    h.host.TakeNotes();
    h.log.answer = {1000, 0, 0, 0};
    EXPECT_EQ(h.Frame(5016).brake, 1000);
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 0);
    EXPECT_EQ(h.Frame(5032).brake, 6);
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 1);
}

TEST(OpenBveAnswers, AnUnknownConstantSpeedCommandIsIgnoredNotInvalid) {
    for (const char* name : {"openbve", "openbve-proxy"}) {
        SCOPED_TRACE(name);
        Host h(name);
        h.Start(8, -1);
        h.log.answer = {0, 0, 0, 7};
        h.Frame(16);
        h.Frame(32);
        const std::vector<std::string> notes = h.Notes(HostNoteKind::Info);
        EXPECT_EQ(h.Count(HostNoteKind::Invalid), 0);
        // In its own process openBVE ignores it every frame; its helper logs it once.
        const std::string proxy = "helper writes a line";
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                [&](const std::string& n) {
                                    return n.find("constant-speed command 7") != std::string::npos;
                                }),
                  std::string(name) == "openbve" ? 2 : 1);
        EXPECT_EQ(Has(notes, proxy), std::string(name) == "openbve-proxy");
    }
}

TEST(OpenBveAnswers, AnyOtherVersionIsRefusedAndTheBuiltInSystemDrives) {
    Host h("openbve");
    h.log.version = 0x10000;
    h.host.Load();
    EXPECT_TRUE(h.host.refused());
    h.host.SetVehicleSpec(Spec(8, 5));
    h.host.Initialize(-1);
    h.Frame(10);
    h.Frame(20);
    h.host.KeyDown(9);
    EXPECT_EQ(h.log.Calls(), "Load GetPluginVersion Dispose");
    EXPECT_FALSE(h.host.elapsed());
    const std::vector<std::string> refused = h.Notes(HostNoteKind::Refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(Has(refused, "built-in safety system"));

    // A fresh load gets its chance again.
    h.log.version = ats::kInterfaceVersion;
    h.host.Reload();
    h.host.Load();
    EXPECT_FALSE(h.host.refused());
}

TEST(OpenBveAnswers, SoundValuesAreNoInvalidMark) {
    Host h("openbve");
    h.Start(8, -1);
    h.log.soundValue = 7;  // no sound command: openBVE clears the mark in the same frame
    h.Frame(16);
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 0);
    h.log.soundValue = 1;
    h.Frame(32);
    ASSERT_EQ(h.host.soundEventCount(), 1);
    EXPECT_EQ(h.host.soundEvents()[0].action, SoundAction::PlayOnce);
}

TEST(OpenBveAnswers, TimeWrapsAndDisposeNeverComes) {
    struct Row {
        std::int32_t time, sent;
    };
    const Row rows[] = {{0, 0},
                        {2073599999, 2073599999},
                        {2073600000, 0},
                        {2147483647, 73883647},
                        {-1, 2073599999}};
    Host h("openbve");
    for (const Row& r : rows) EXPECT_EQ(ElapseTime(h.profile, r.time), r.sent) << r.time;
    EXPECT_EQ(ElapseTime(DefaultHostProfile(), -1), -1);
    h.host.Load();
    h.Frame(2073600000);  // the first frame after loading
    h.log.calls.clear();
    h.Frame(2073600005);
    EXPECT_EQ(h.log.Calls(), "Elapse(5)");
    h.host.TakeNotes();
    h.host.Dispose();
    EXPECT_EQ(h.log.Calls(), "");
    EXPECT_EQ(h.Count(HostNoteKind::Info), 1);
}

// ---- openbve: events ----

TEST(OpenBveEvents, BeaconsDoorsAndTheSignalComeBeforeTheNextElapseInThatOrder) {
    Host h("openbve");
    h.Start(8, -1);
    h.host.SetSignal(3);
    h.host.DoorOpen();
    h.host.SetBeaconData({-16777215, 0, 0.0f, 1});
    h.host.KeyDown(9);  // the driver's input goes at once
    EXPECT_EQ(h.log.Calls(), "KeyDown(9)");
    h.Frame(16);
    EXPECT_EQ(h.log.Calls(), "SetBeaconData(-16777215) DoorOpen SetSignal(3) Elapse(16)");
    // The same aspect again is no call; a change is; doors that open and close before a frame
    // never moved.
    h.host.SetSignal(3);
    h.host.DoorClose();
    h.host.DoorOpen();
    h.Frame(32);
    EXPECT_EQ(h.log.Calls(), "Elapse(32)");
    h.host.SetSignal(1);
    h.host.DoorClose();
    h.host.DoorClose();
    h.Frame(48);
    EXPECT_EQ(h.log.Calls(), "DoorClose SetSignal(1) Elapse(48)");
    // A frame that is no Elapse keeps what waits.
    h.host.SetSignal(2);
    h.Frame(48);
    EXPECT_EQ(h.log.Calls(), "");
    h.Frame(64);
    EXPECT_EQ(h.log.Calls(), "SetSignal(2) Elapse(64)");

    // The doors start closed: a close first is no call. BVE 4 passes every call as it comes.
    Host d("openbve");
    d.Start(8, -1);
    d.host.DoorClose();
    d.Frame(16);
    EXPECT_EQ(d.log.Calls(), "Elapse(16)");
    Host b("bve4");
    b.host.DoorClose();
    b.host.SetSignal(3);
    b.host.SetSignal(3);
    EXPECT_EQ(b.log.Calls(), "DoorClose SetSignal(3) SetSignal(3)");
}

TEST(OpenBveEvents, AMissingExportIsACallThatDoesNothing) {
    HostSetup setup;
    setup.missingExports = 1u << ats::kKeyUp | 1u << ats::kElapse;
    Host h("openbve", setup);
    h.host.Load();
    const std::vector<std::string> warnings = h.Notes(HostNoteKind::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(Has(warnings, "no Elapse export"));
    EXPECT_TRUE(Has(warnings, "no KeyUp export"));
    EXPECT_FALSE(h.host.refused());
    h.host.SetVehicleSpec(Spec(8, 5));
    h.host.Initialize(-1);
    h.Frame(0);
    h.log.calls.clear();
    h.host.KeyDown(9);
    h.host.KeyUp(9);
    // With no Elapse the handles come back as the host filled them in: the driver's.
    const ats::HandleCommand got = h.Frame(16);
    EXPECT_EQ(h.log.Calls(), "KeyDown(9)");
    EXPECT_EQ(got, (ats::HandleCommand{6, 0, 1, ats::kConstantSpeedDisable}));
    EXPECT_TRUE(h.host.elapsed());

    // A missing GetPluginVersion reads 0: refused.
    HostSetup noVersion;
    noVersion.missingExports = 1u << ats::kGetPluginVersion;
    Host v("openbve", noVersion);
    v.host.Load();
    EXPECT_TRUE(v.host.refused());
}

// ---- bridge, multiplexer ----

TEST(HostProfiles, BridgeCopiesTheArraysInAndOutOfFreshOnes) {
    Host h("bridge");
    h.panel[0] = 41;
    // Panel 0 can be followed through both frames: the plug-in sees 41 and writes 10, the host
    // copies that back to h.panel, the second fresh array starts with 10, and the plug-in writes
    // 20.
    h.Frame(10);
    h.Frame(20);
    ASSERT_EQ(h.log.panels.size(), 2u);
    EXPECT_NE(h.log.panels[0], h.panel);
    EXPECT_NE(h.log.panels[0], h.log.panels[1]);
    EXPECT_EQ(h.log.seenPanel0[0], 41);  // copied in
    EXPECT_EQ(h.log.seenPanel0[1], 10);  // and out, and in again
    EXPECT_EQ(h.panel[0], 20);

    Host b("bve4");
    b.Frame(10);
    b.Frame(20);
    EXPECT_EQ(b.log.panels[0], b.panel);
    EXPECT_EQ(b.log.panels[1], b.panel);
}

TEST(HostProfiles, MultiplexerSendsOnlyWhatThePluginHasNotGot) {
    Host h("multiplexer");
    h.host.Load();
    // Handle moves are kept back until the next frame, so this 4 is replaced by 5 and is not sent
    // before Elapse(10).
    h.host.SetBrake(4);
    h.host.SetBrake(5);
    h.Frame(10);  // all three, once, with the latest values
    h.host.SetPower(0);
    h.host.SetBrake(5);
    h.Frame(20);  // nothing differs
    // Moves are compared with what was last sent and go out as power, brake, reverser, not in the
    // order of these calls. Power is still 0, so it is not sent again.
    h.host.SetReverser(1);
    h.host.SetBrake(4);
    h.Frame(30);
    EXPECT_EQ(h.log.Calls(),
              "Load SetPower(0) SetBrake(5) SetReverser(0) Elapse(10) Elapse(20) SetBrake(4) "
              "SetReverser(1) Elapse(30)");
}

}  // namespace
}  // namespace atshost
