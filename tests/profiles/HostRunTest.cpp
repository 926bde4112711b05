// Playing a scenario under a chosen host: the reader's host words and statements, the choice of
// the profile, refusals and invalid marks as results, and the trace's sound action columns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/hosts/HostOutcome.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/CsvTrace.h"
#include "host/outputs/RunOutputs.h"
#include "host/outputs/Summary.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"
#include "tests/common/QuietPlugin.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

// Checks scenario text first as parsed statements and error messages, then as whole runs whose
// reports, summaries and trace files are compared word for word. The parser tests go through Parse
// and Statements, while the runs go through HostRun::Play, which parses, plays, and writes a trace
// if a path is set. Play keeps the parsed scenario in the fixture because Summarize needs it
// together with the report. Tests that play the fixture's linked plug-in twice call Reload in
// between, so the second run does not start from what the first left.
Scenario Parse(const std::string& text) {
    Scenario s;
    std::vector<std::string> errors;
    // The streamed errors[0] is evaluated only when the check fails, so an empty list is never
    // indexed after a good parse.
    EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors)) << errors[0];
    return s;
}

// Drains the stream into copies, so callers can count and index the statements. The temporary
// scenario that callers pass in lives until this call returns.
std::vector<Statement> Statements(const Scenario& scenario) {
    std::vector<Statement> all;
    StatementStream stream(scenario);
    for (Statement s; stream.Next(s);) all.push_back(s);
    return all;
}

// A named word keeps its index, 0 to 2, beside its value, and a plain number gets word -1. The
// difference matters for `horn 3`: it must go out as 3 under every host, while `horn music` is 2
// for one host and 3 for another.
TEST(HostScenario, StartAndHornWordsAreKeptForTheHostToTranslate) {
    struct Row {
        const char* line;
        int word;
        std::int32_t value;  // as BVE 4 sends it, or the number as written
    };
    const Row rows[] = {
        {"start service", 0, 0},  {"start removed", 2, 2},   {"start -1", -1, -1},
        {"horn primary", 0, 0},   {"horn music", 2, 2},      {"horn 3", -1, 3},
        {"horn secondary", 1, 1}, {"start emergency", 1, 1},
    };
    for (const Row& r : rows) {
        const std::vector<Statement> s = Statements(Parse(r.line));
        ASSERT_EQ(s.size(), 1u) << r.line;
        EXPECT_EQ(s[0].word, r.word) << r.line;
        EXPECT_EQ(s[0].args[0], r.value) << r.line;
    }
    // The host is a property of the scenario, not a statement of its stream. A `name` line may
    // stand before it, since only host calls such as `load` close the place for it.
    EXPECT_EQ(Parse("host openbve\nload\n").host, "openbve");
    EXPECT_EQ(Parse("name sound 7 bell\nhost bridge\n").host, "bridge");
}

// Every statement carries seven arguments, with 0 for what the line leaves out. For `vehicle`, the
// sixth is the brake system (1 for hold, 2 for air) and the seventh the delay in ms; both words
// may come in either order. For `beacon`, they start with type, signal, distance bits and data.
TEST(HostScenario, TheTrainsBrakeJumpsAndAtcBeaconsAreWordsOfTheirStatements) {
    struct Row {
        const char* line;
        std::vector<std::int32_t> args;  // as the call row takes them
    };
    // In the packed limit, the speed fills the low 12 bits and the position the 20 above: 80 +
    // 1250 * 4096 = 5120080. In the capped row 9999 becomes 4095 and 2000000 becomes 1048575,
    // which sets all 32 bits, so the expected argument is -1.
    const Row rows[] = {
        {"vehicle 8", {8, 0, 0, 0, 0, 0, 0}},
        {"vehicle 2 5 1 1 4 air", {2, 5, 1, 1, 4, 2, 0}},
        {"vehicle 8 5 2 6 4 hold delay 1000", {8, 5, 2, 6, 4, 1, 1000}},
        {"vehicle 8 delay 250 hold", {8, 0, 0, 0, 0, 1, 250}},
        {"jump -5000", {-5000, 0, 0, 0, 0, 0, 0}},
        {"beacon atc-status 2", {-16777215, 0, 0, 2, 0, 0, 0}},
        // The distance is a float, carried as its bits.
        {"beacon atc-status 0 3 -120",
         {-16777215, 3, std::bit_cast<std::int32_t>(-120.0f), 0, 0, 0, 0}},
        // 80 km/h from 1250 m: 80 | 1250 << 12; both capped as openBVE caps them.
        {"beacon atc-limit 80 1250", {-16777214, 0, 0, 80 | 1250 << 12, 0, 0, 0}},
        {"beacon atc-limit 9999 2000000 1 5",
         {-16777214, 1, std::bit_cast<std::int32_t>(5.0f),
          static_cast<std::int32_t>(4095u | 1048575u << 12), 0, 0, 0}},
    };
    // Whole argument arrays are compared, so a stray value in an argument that the line does not
    // use fails the row too.
    for (const Row& r : rows) {
        const std::vector<Statement> s = Statements(Parse(r.line));
        ASSERT_EQ(s.size(), 1u) << r.line;
        EXPECT_EQ(std::vector<std::int32_t>(std::begin(s[0].args), std::end(s[0].args)), r.args)
            << r.line;
    }
}

// Errors read file:line:column, counted from 1. A bad word is reported at its first character, as
// `hold` at 15 in `vehicle 8 air hold`; a missing argument is reported just past the end of the
// text, so the four letters of `jump` give column 5.
TEST(HostScenario, FaultsOfTheHostWords) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"host bve7",
         "t.scenario:1:6: unknown host 'bve7': expected bve4, bve5, bve6, openbve, "
         "openbve-proxy, bridge or multiplexer"},
        {"jump", "t.scenario:1:5: missing argument: jump T"},
        {"jump soon", "t.scenario:1:6: bad time 'soon': expected a 32-bit integer"},
        {"vehicle 8 5 0 0 0 steam",
         "t.scenario:1:19: bad vehicle word 'steam': expected air (an automatic air brake), hold "
         "(a hold brake) or delay MS (the brake's delay per notch)"},
        {"vehicle 8 air hold", "t.scenario:1:15: the brake is already 'air'"},
        {"vehicle 8 delay -5", "t.scenario:1:17: bad delay '-5': it must be 0 or more"},
        {"vehicle 8 delay",
         "t.scenario:1:16: missing argument: delay MS (the brake's delay per notch)"},
        {"beacon atc-status 4", "t.scenario:1:19: bad ATC track status '4': expected 0 to 3"},
        {"beacon atc-limit 80 -1", "t.scenario:1:21: bad position '-1': it must be 0 or more"},
        {"beacon atc-limit 80",
         "t.scenario:1:20: expected beacon A B C D, beacon atc-status N [SIGNAL DISTANCE] or "
         "beacon atc-limit KMH METRES [SIGNAL DISTANCE]"},
        {"beacon 1 2", "t.scenario:1:11: missing argument: beacon A B C D"},
        {"host bve4\nhost openbve", "t.scenario:2:1: the host is already chosen on line 1"},
        {"load\nhost openbve",
         "t.scenario:2:1: host must come before the first host call (line 1)"},
        {"host", "t.scenario:1:5: missing argument: host NAME"},
        {"horn loud",
         "t.scenario:1:6: bad horn 'loud': expected primary, secondary, music or a 32-bit integer"},
        {"start servce", "t.scenario:1:7: bad start 'servce': did you mean 'service'?"},
    };
    for (const Row& r : rows) {
        Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseScenario(r.text, "t.scenario", s, errors)) << r.text;
        // This must stop the test, because the next line indexes the first error.
        ASSERT_FALSE(errors.empty()) << r.text;
        EXPECT_EQ(errors[0], r.error);
    }
}

// Slots with the same history share one line, as 3 and 4 do here. The list of frames stops after
// five numbers and counts the rest: seven frames give `1, 2, 3, 4, 5 and 2 more`.
TEST(HostScenario, SummaryListsEachSlotsActionsWithTheirFrames) {
    HostOutcome outcome(DefaultHostProfile(), false, "t.scenario", true);
    for (std::uint64_t frame = 1; frame <= 7; ++frame) {
        const SoundEvent events[] = {{3, SoundAction::PlayOnce, 0},
                                     {4, SoundAction::PlayOnce, 0},
                                     {5, SoundAction::PlayOnce, 0},
                                     {6, SoundAction::StartLoop, kFullVolume}};
        // The count cuts off the last event after frame 1, so slot 6 starts its loop once while
        // the other three slots play on all seven frames.
        outcome.Sounds(events, frame == 1 ? 4 : 3, frame);
    }
    // Indexed by sound slot. Slot 5 gets the same events as 3 and 4, so only its false entry here
    // keeps it out of the summary.
    bool changed[ats::kHostArraySize] = {};
    changed[3] = changed[4] = changed[6] = true;  // the plug-in never changed slot 5
    EXPECT_EQ(outcome.Summary(changed),
              "what bve4 did with the sounds:\n"
              "  sound[3] to sound[4]: played once on frames 1, 2, 3, 4, 5 and 2 more\n"
              "  sound[6]: started looping on frame 1\n");
}

// Our plug-in with a version of its own, for being refused.
class OtherVersion final : public Plugin {
  public:
    void Load() override { linked_.Load(); }
    void Dispose() override { linked_.Dispose(); }
    // The one answer that is not forwarded. openBVE wants 0x20000 and refuses this, while BVE 4
    // plays the plug-in like any other because all other calls reach the linked one.
    std::int32_t GetPluginVersion() override { return 0x10000; }
    void SetVehicleSpec(const ats::VehicleSpec& s) override { linked_.SetVehicleSpec(s); }
    void Initialize(std::int32_t p) override { linked_.Initialize(p); }
    ats::HandleCommand Elapse(const ats::VehicleState& v, std::int32_t* panel,
                              std::int32_t* sound) override {
        // The caller's arrays are handed straight through, so what the linked plug-in writes to
        // panel and sound reaches the host.
        return linked_.Elapse(v, panel, sound);
    }
    void SetPower(std::int32_t n) override { linked_.SetPower(n); }
    void SetBrake(std::int32_t n) override { linked_.SetBrake(n); }
    void SetReverser(std::int32_t n) override { linked_.SetReverser(n); }
    void KeyDown(std::int32_t k) override { linked_.KeyDown(k); }
    void KeyUp(std::int32_t k) override { linked_.KeyUp(k); }
    void HornBlow(std::int32_t h) override { linked_.HornBlow(h); }
    void DoorOpen() override { linked_.DoorOpen(); }
    void DoorClose() override { linked_.DoorClose(); }
    void SetSignal(std::int32_t s) override { linked_.SetSignal(s); }
    void SetBeaconData(const ats::BeaconData& b) override { linked_.SetBeaconData(b); }
    void Reload() override { linked_.Reload(); }

  private:
    LinkedPlugin linked_;
};

class HostRun : public ::testing::Test {
  protected:
    void SetUp() override { linked_.Reload(); }

    // A null host leaves the choice to the scenario's `host` line, or to the default if there is
    // none. The checks inside are EXPECT because gtest's ASSERT macros return without a value and
    // so cannot be used in a function that returns a report.
    RunReport Play(const std::string& text, Plugin& plugin, const char* host = nullptr) {
        RunOptions options;
        // Names are matched exactly, in lower case: `BVE4` finds no profile and gives null.
        if (host != nullptr) options.host = FindHostProfile(host);
        OutputFiles files;
        if (!trace_.empty()) files.traceScratch = trace_ + ".scratch";
        RunReport report;
        scenario_ = Parse(text);
        EXPECT_TRUE(PlayWithOutputs(scenario_, plugin, options, files, report)) << report.error;
        std::string error;
        if (!trace_.empty()) {
            // The run fills the scratch file and this turns it into the final CSV, so it has to
            // follow the run and come before the scratch file is removed.
            EXPECT_TRUE(WriteTrace(files.traceScratch, trace_, false, false, error)) << error;
            std::remove(files.traceScratch.c_str());
        }
        return report;
    }

    LinkedPlugin linked_;
    Scenario scenario_;
    // Empty means no trace. A test that wants one sets the path before it calls Play.
    std::string trace_;
};

// The brake itself tells which host played: for 8 notches openBVE places a service start at
// round(0.7 * 8) = 6, while the same steps under bve4 end at 8.
TEST_F(HostRun, TheCommandLineWinsOverTheScenariosHost) {
    // Two frames are needed because openBVE makes no Elapse call for the first one after loading,
    // so the expectation needs the second to have an answer to check.
    const std::string text =
        "host openbve\nload\nvehicle 8\nstart service\nframe 0 0\nframe 16 0\n";
    RunReport report = Play(text + "expect brake=6\n", linked_);  // openBVE's SetBrake(6)
    EXPECT_EQ(report.failed, 0u) << report.failures[0];
    EXPECT_NE(Summarize(scenario_, report).find("host: openbve"), std::string::npos);

    linked_.Reload();
    report = Play(text + "expect brake=8\n", linked_, "bve4");
    EXPECT_EQ(report.failed, 0u) << report.failures[0];
    EXPECT_NE(Summarize(scenario_, report).find("host: bve4"), std::string::npos);

    // Left to the default, the summary names no host.
    linked_.Reload();
    report = Play("load\nframe 0 0\n", linked_);
    EXPECT_EQ(Summarize(scenario_, report).find("host:"), std::string::npos);
}

// Words are translated before observers see them: under openBVE emergency is 0 and music is 3. The
// numbers 2 and 0 pass unchanged. The list is compared whole, so an extra call would fail it; that
// is why the scenario has no `load` or frames.
TEST_F(HostRun, RecordersSeeTheNumbersTheHostSends) {
    struct Calls final : RunObserver {
        void Call(const HostCall& c) override { seen.push_back(c.args[0]); }
        std::vector<std::int32_t> seen;
    } calls;
    RunOptions options;
    options.host = FindHostProfile("openbve");
    RunObserver* const observers[] = {&calls};
    RunReport report;
    const Scenario s = Parse("start emergency\nhorn music\nstart 2\nhorn 0\n");
    ASSERT_TRUE(PlayScenario(s, linked_, options, observers, report));
    EXPECT_EQ(calls.seen, (std::vector<std::int32_t>{0, 3, 2, 0}));
}

// A refusal counts as one failure at the `load` line even with no expectation written. `expect
// refused` turns it into a held one, but later expectations about handles still fail, since a
// refused plug-in gives no answers.
TEST_F(HostRun, ARefusalFailsTheRunUnlessExpected) {
    OtherVersion plugin;
    const std::string text = "load\nvehicle 8\nstart service\nframe 0 0\n";
    RunReport report = Play(text, plugin, "openbve");
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:1: openbve refuses the plug-in: GetPluginVersion returned 0x10000, not "
              "0x20000; it calls Dispose, unloads it and drives the train with its built-in "
              "safety system instead, and the plug-in gets no further call");

    report = Play(text + "expect refused\nexpect brake=8\n", plugin, "openbve");
    EXPECT_EQ(report.held, 1u);
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:6: expected brake=8, but openbve refused the plug-in on line 1");
    EXPECT_NE(Summarize(scenario_, report).find("gets no further call (expected)"),
              std::string::npos);

    // BVE 4 does not check the version, and an expected refusal that does not come fails.
    report = Play(text + "expect refused\n", plugin, "bve4");
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:5: expected refused, but bve4 did not refuse the plug-in");
}

TEST_F(HostRun, AnInvalidMarkWarnsAndAnExpectInvalidCoversOnlyTheMarksBeforeIt) {
    // A plug-in that answers every frame with power 12, which no vehicle of `vehicle 8` has.
    class BadPower final : public QuietPlugin {
      public:
        // The fields are brake, power, reverser and constant speed. `vehicle 8` leaves the power
        // notches at 0, so the valid range is 0 to 0 and 12 lies outside it.
        ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t*, std::int32_t*) override {
            return {0, 12, 0, 0};
        }
    } plugin;
    // The frame at 0 makes no Elapse call, so the one at 16 is frame 1, and its mark is covered by
    // the expectation after it. `frames 32 48 16` runs from 32 to 48 in steps of 16, giving frames
    // 2 and 3, whose marks stay as warnings.
    const RunReport report = Play(
        "load\nvehicle 8\npower 2\nframe 0 0\nframe 16 0\nexpect invalid power=2\nframes 32 48 "
        "16\n",
        plugin, "openbve");
    // Both parts of the expect line count: the invalid mark, and power 2, which is the driver's
    // value that the host puts in place of 12.
    EXPECT_EQ(report.held, 2u);
    EXPECT_EQ(report.failed, 0u);        // openBVE runs on: warnings, no failure
    ASSERT_EQ(report.warningCount, 2u);  // frames 2 and 3
    EXPECT_EQ(report.warnings[0],
              "t.scenario:7: frame 2: openbve marks the plug-in invalid: Elapse returned power 12, "
              "outside 0 to 0 (the vehicle's power notches); it uses the driver's value for such "
              "a handle (brake 0, power 2, reverser 0) and the plug-in runs on: only its debug "
              "overlay shows the plug-in's status as an error");
    EXPECT_NE(Summarize(scenario_, report).find("warnings: 2 (none fails the run)"),
              std::string::npos);
}

TEST_F(HostRun, AJumpMovesTheClockAndOnlyNamedSoundSlotsPlay) {
    // The jump goes back from 60016 to 30000, so the frame at 30016 is a step of 16 ms and not a
    // step backwards. The service start put the brake at 6 and the jump moves it to 8; power is
    // already 0, so SetBrake is the only handle call sent.
    const RunReport report = Play(
        "host openbve\nname sound 8 Traction on\nload\nvehicle 8 5 0 0 0\nstart service\n"
        "frame 60000 0\nframe 60016 0\njump 30000\nframe 30016 0\nexpect brake=8\n"
        "key press F\nframe 30032 0\nexpect sound[8]=1\n",
        linked_);
    EXPECT_EQ(report.failed, 0u) << report.failures[0];
    EXPECT_EQ(report.frames, 3u);
    // The first frame after loading is no Elapse, and the clock moves on from the jump's time.
    EXPECT_EQ(report.simulatedMs, 32);
    const std::string summary = Summarize(scenario_, report);
    EXPECT_NE(summary.find("openbve jumps: Initialize(-1) alone, then SetBrake(8); its clock now "
                           "reads 30000 ms"),
              std::string::npos)
        << summary;
    // Slot 7 has no sound named: its stop plays nothing, and the host did nothing with it.
    EXPECT_NE(summary.find("what openbve did with the sounds:\n  sound[8]: played once on frame 3; "
                           "started nothing with the first frame's 0 (no change from the array's "
                           "start) on frame 1\nsound commands"),
              std::string::npos)
        << summary;
}

TEST_F(HostRun, OnlyAChosenHostAddsSoundActionColumnsToTheTrace) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("atshost-host-run-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    trace_ = (dir / "t.csv").string();
    // Opens the file anew on each call, because the second Play writes the trace again.
    auto header = [&] {
        std::ifstream in(trace_);
        std::string line;
        std::getline(in, line);
        return line;
    };
    const std::string text = "load\nvehicle 8\nstart service\nframe 0 0\nkey press F\nframe 16 0\n";
    Play(text, linked_);
    EXPECT_EQ(header().find(" host"), std::string::npos);

    linked_.Reload();
    // bve4 is also the default profile, so naming it is the only difference from the first run,
    // and that alone adds the columns.
    Play(text, linked_, "bve4");
    EXPECT_NE(header().find(",sound[7] host,sound[8] host,"), std::string::npos);
    std::ifstream in(trace_);
    std::stringstream all;
    all << in.rdbuf();
    // Frame 1 starts the loops; frame 2 stops sound 7 and plays sound 8 once.
    EXPECT_NE(all.str().find(",loop,loop,loop,loop,loop,loop\n"), std::string::npos);
    // An empty column means that the host did nothing new in that slot on this frame; the four
    // loops not touched here show as empty rather than as `loop` again.
    EXPECT_NE(all.str().find(",stop,once,,,,\n"), std::string::npos);
    // The checks above are all EXPECT, so a failed one still lets the test get here and clean up.
    // The stream on the trace is still open, which POSIX allows when a file is removed.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace atshost
