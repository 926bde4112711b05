// Each host's way of calling a plug-in: the calls that reach it, in order and with their
// arguments, for the same scenario steps; and what each host makes of the answers.
//
//   CallLog, Host                 a plug-in that logs its calls, and one host around it
//   the same steps, every host    the calls in order; start and horn words
//   openbve                       refusal, replaced handles, sound values, time, Dispose,
//                                 frames without time and the set-back of played-once sounds
//   bridge, multiplexer           fresh arrays per call; held handle moves
#include <gtest/gtest.h>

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
    void SetBeaconData(const ats::BeaconData&) override { Log("SetBeaconData"); }
    void Reload() override { Log("Reload"); }

    std::string Calls() const {
        std::string all;
        for (const std::string& c : calls) all += (all.empty() ? "" : " ") + c;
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
    explicit Host(const char* name) : profile(*FindHostProfile(name)), host(profile, log) {}
    ats::HandleCommand Frame(std::int32_t time) {
        ats::VehicleState v{};
        v.time = time;
        return host.Elapse(v, panel, sound);
    }
    int Count(HostNoteKind kind) {
        int n = 0;
        for (const HostNote& note : host.TakeNotes()) n += note.kind == kind;
        return n;
    }
    const HostProfile& profile;
    CallLog log;
    ProfiledPlugin host;
    std::int32_t panel[256] = {};
    std::int32_t sound[256] = {};
};

TEST(HostProfiles, TheSameStepsReachThePluginAsEachHostCallsIt) {
    struct Row {
        const char* profile;
        const char* calls;
    };
    const Row rows[] = {
        {"bve4",
         "Load SetVehicleSpec(8) SetPower(2) SetPower(2) Initialize(1) HornBlow(2) Elapse(100) "
         "Elapse(100) GetPluginVersion Dispose"},
        {"openbve",
         "Load GetPluginVersion SetVehicleSpec(8) SetPower(2) Initialize(0) SetPower(2) "
         "SetBrake(0) "
         "SetReverser(0) HornBlow(3) Elapse(100) GetPluginVersion"},
        {"bridge",
         "Load SetVehicleSpec(8) SetPower(2) SetPower(2) Initialize(1) HornBlow(2) Elapse(100) "
         "Elapse(100) Dispose"},
        {"multiplexer",
         "Load SetVehicleSpec(8) Initialize(1) HornBlow(2) SetPower(2) SetBrake(0) SetReverser(0) "
         "Elapse(100) Elapse(100) Dispose"},
    };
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
        {"bve4", 0, 1, 2, 0, 1, 2},
        {"openbve", -1, 0, 1, 1, 2, 3},
        {"bridge", 0, 1, 2, 0, 1, 2},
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
    EXPECT_STREQ(HostProfileNames(), "bve4, openbve, bridge or multiplexer");
}

TEST(HostProfiles, OpenBveRefusesAnyOtherVersionAndCallsNothingAfter) {
    Host h("openbve");
    h.log.version = 0x10000;
    h.host.Load();
    EXPECT_TRUE(h.host.refused());
    h.host.SetVehicleSpec(Spec(8, 5));
    h.host.Initialize(-1);
    h.Frame(10);
    h.host.KeyDown(9);
    EXPECT_EQ(h.log.Calls(), "Load GetPluginVersion Dispose");
    EXPECT_FALSE(h.host.elapsed());
    EXPECT_EQ(h.Count(HostNoteKind::Refused), 1);

    // A fresh load gets its chance again.
    h.log.version = ats::kInterfaceVersion;
    h.host.Reload();
    h.host.Load();
    EXPECT_FALSE(h.host.refused());
}

TEST(HostProfiles, OpenBveReplacesHandlesOutOfTheVehiclesRange) {
    struct Row {
        ats::HandleCommand answer;
        bool invalid;
    };
    const Row rows[] = {
        {{9, 0, 0, 0}, false},  // the emergency notch of 8
        {{10, 0, 0, 0}, true},  // past it
        {{-1, 0, 0, 0}, true}, {{0, -1, 0, 0}, true}, {{0, 5, 1, 0}, false},
    };
    for (const Row& r : rows) {
        Host h("openbve");
        h.host.Load();
        h.host.SetVehicleSpec(Spec(8, 5));
        h.host.SetBrake(3);
        h.host.SetPower(1);
        h.log.answer = r.answer;
        const ats::HandleCommand got = h.Frame(16);
        const int invalid = h.Count(HostNoteKind::Invalid);
        EXPECT_EQ(invalid, r.invalid ? 1 : 0) << r.answer.brake << "," << r.answer.power;
        if (r.invalid) {
            EXPECT_EQ(got.brake, 3);
            EXPECT_EQ(got.power, 1);
        } else {
            EXPECT_EQ(got.brake, r.answer.brake);
        }
        // Under BVE 4 the same answer is used as it comes.
        Host b("bve4");
        b.host.SetVehicleSpec(Spec(8, 5));
        b.log.answer = r.answer;
        EXPECT_EQ(b.Frame(16).brake, r.answer.brake);
        EXPECT_EQ(b.Count(HostNoteKind::Invalid), 0);
    }
}

TEST(HostProfiles, OpenBveChecksAgainstAnyNotchCount) {
    Host h("openbve");
    h.host.SetVehicleSpec(Spec(INT32_MAX, INT32_MAX));
    h.log.answer = {INT32_MAX, INT32_MAX, 0, 0};
    h.Frame(16);
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 0);
    h.host.SetVehicleSpec(Spec(-5, 0));  // no brake notch is in range
    h.log.answer = {0, 0, 0, 0};
    h.Frame(32);
    EXPECT_EQ(h.Count(HostNoteKind::Invalid), 1);
}

TEST(HostProfiles, OpenBveMarksUnknownSoundValuesInvalid) {
    for (std::int32_t value : {-10000, -5000, 0, 1, 2, 3, -10001}) {
        Host h("openbve");
        h.log.soundValue = value;
        h.Frame(16);
        const bool known = value >= -10000 && value <= 2;
        EXPECT_EQ(h.Count(HostNoteKind::Invalid), known ? 0 : 1) << value;
        Host b("bve4");
        b.log.soundValue = value;
        b.Frame(16);
        EXPECT_EQ(b.Count(HostNoteKind::Invalid), 0) << value;
    }
}

TEST(HostProfiles, OpenBveTimeWrapsAndDisposeNeverComes) {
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
    h.Frame(2073600005);
    EXPECT_EQ(h.log.Calls(), "Elapse(5)");
    h.host.Dispose();
    EXPECT_EQ(h.log.Calls(), "Elapse(5)");
    EXPECT_EQ(h.Count(HostNoteKind::Info), 1);
}

TEST(HostProfiles, BridgeCopiesTheArraysInAndOutOfFreshOnes) {
    Host h("bridge");
    h.panel[0] = 41;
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
    h.host.SetBrake(4);
    h.host.SetBrake(5);
    h.Frame(10);  // all three, once, with the latest values
    h.host.SetPower(0);
    h.host.SetBrake(5);
    h.Frame(20);  // nothing differs
    h.host.SetReverser(1);
    h.host.SetBrake(4);
    h.Frame(30);
    EXPECT_EQ(h.log.Calls(),
              "Load SetPower(0) SetBrake(5) SetReverser(0) Elapse(10) Elapse(20) SetBrake(4) "
              "SetReverser(1) Elapse(30)");
}

TEST(HostProfiles, OpenBveSkipsFramesWithoutTimeAndSetsPlayedOnceBack) {
    Host h("openbve");
    h.log.soundValue = 1;
    h.Frame(10);
    ASSERT_EQ(h.host.soundEventCount(), 1);
    EXPECT_EQ(h.host.soundEvents()[0].action, SoundAction::PlayOnce);
    EXPECT_EQ(h.sound[3], 1);
    h.Frame(10);
    EXPECT_FALSE(h.host.elapsed());
    EXPECT_EQ(h.host.soundEventCount(), 0);
    EXPECT_EQ(h.sound[3], 2);  // set back, unless the plug-in writes it again
    h.Frame(11);
    EXPECT_TRUE(h.host.elapsed());
    EXPECT_EQ(h.log.Calls(), "Elapse(10) Elapse(11)");
}

}  // namespace
}  // namespace atshost
