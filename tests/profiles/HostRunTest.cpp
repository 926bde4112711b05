// Playing a scenario under a chosen host: the reader's host words and statements, the choice of
// the profile, refusals and invalid marks as results, and the trace's sound action columns.
#include <gtest/gtest.h>
#include <unistd.h>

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

Scenario Parse(const std::string& text) {
    Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors)) << errors[0];
    return s;
}

std::vector<Statement> Statements(const Scenario& scenario) {
    std::vector<Statement> all;
    StatementStream stream(scenario);
    for (Statement s; stream.Next(s);) all.push_back(s);
    return all;
}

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
    EXPECT_EQ(Parse("host openbve\nload\n").host, "openbve");
    EXPECT_EQ(Parse("name sound 7 bell\nhost bridge\n").host, "bridge");
}

TEST(HostScenario, FaultsOfTheHostWords) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"host bve5",
         "t.scenario:1:6: unknown host 'bve5': expected bve4, openbve, bridge or "
         "multiplexer"},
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
        ASSERT_FALSE(errors.empty()) << r.text;
        EXPECT_EQ(errors[0], r.error);
    }
}

TEST(HostScenario, SummaryListsEachSlotsActionsWithTheirFrames) {
    HostOutcome outcome(DefaultHostProfile(), false, "t.scenario");
    for (std::uint64_t frame = 1; frame <= 7; ++frame) {
        const SoundEvent events[] = {{3, SoundAction::PlayOnce, 0},
                                     {4, SoundAction::PlayOnce, 0},
                                     {5, SoundAction::PlayOnce, 0},
                                     {6, SoundAction::StartLoop, kFullVolume}};
        outcome.Sounds(events, frame == 1 ? 4 : 3, frame);
    }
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
    std::int32_t GetPluginVersion() override { return 0x10000; }
    void SetVehicleSpec(const ats::VehicleSpec& s) override { linked_.SetVehicleSpec(s); }
    void Initialize(std::int32_t p) override { linked_.Initialize(p); }
    ats::HandleCommand Elapse(const ats::VehicleState& v, std::int32_t* panel,
                              std::int32_t* sound) override {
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

    RunReport Play(const std::string& text, Plugin& plugin, const char* host = nullptr) {
        RunOptions options;
        if (host != nullptr) options.host = FindHostProfile(host);
        OutputFiles files;
        if (!trace_.empty()) files.traceScratch = trace_ + ".scratch";
        RunReport report;
        scenario_ = Parse(text);
        EXPECT_TRUE(PlayWithOutputs(scenario_, plugin, options, files, report)) << report.error;
        std::string error;
        if (!trace_.empty()) {
            EXPECT_TRUE(WriteTrace(files.traceScratch, trace_, false, false, error)) << error;
            std::remove(files.traceScratch.c_str());
        }
        return report;
    }

    LinkedPlugin linked_;
    Scenario scenario_;
    std::string trace_;
};

TEST_F(HostRun, TheCommandLineWinsOverTheScenariosHost) {
    const std::string text = "host openbve\nload\nvehicle 8\nstart service\nframe 0 0\n";
    RunReport report = Play(text + "expect brake=0\n", linked_);  // openBVE's SetBrake(0)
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

TEST_F(HostRun, ARefusalFailsTheRunUnlessExpected) {
    OtherVersion plugin;
    const std::string text = "load\nvehicle 8\nstart service\nframe 0 0\n";
    RunReport report = Play(text, plugin, "openbve");
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:1: openbve refuses the plug-in: GetPluginVersion returned 0x10000, not "
              "0x20000; it calls Dispose and nothing after");

    report = Play(text + "expect refused\nexpect brake=8\n", plugin, "openbve");
    EXPECT_EQ(report.held, 1u);
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:6: expected brake=8, but openbve refused the plug-in on line 1");
    EXPECT_NE(Summarize(scenario_, report)
                  .find("not 0x20000; it calls Dispose and nothing after "
                        "(expected)"),
              std::string::npos);

    // BVE 4 does not check the version, and an expected refusal that does not come fails.
    report = Play(text + "expect refused\n", plugin, "bve4");
    ASSERT_EQ(report.failed, 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:5: expected refused, but bve4 did not refuse the plug-in");
}

TEST_F(HostRun, AnExpectInvalidCoversOnlyTheMarksBeforeIt) {
    // A plug-in that answers every frame with a brake no vehicle of 8 notches has.
    class BadBrake final : public QuietPlugin {
      public:
        ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t*, std::int32_t*) override {
            return {12, 0, 0, 0};
        }
    } plugin;
    const RunReport report =
        Play("load\nvehicle 8\nbrake 2\nframe 0 0\nexpect invalid brake=2\nframes 16 32 16\n",
             plugin, "openbve");
    EXPECT_EQ(report.held, 2u);
    ASSERT_EQ(report.failed, 2u);  // frames 2 and 3
    EXPECT_EQ(report.failures[0],
              "t.scenario:6: frame 2: openbve marks the plug-in invalid: Elapse returned brake 12, "
              "outside 0 to 9; the driver's handles (brake 2, power 0, reverser 0) are used "
              "instead");
}

TEST_F(HostRun, OnlyAChosenHostAddsSoundActionColumnsToTheTrace) {
    const fs::path dir =
        fs::temp_directory_path() / ("atshost-host-run-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    trace_ = (dir / "t.csv").string();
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
    Play(text, linked_, "bve4");
    EXPECT_NE(header().find(",sound[7] host,sound[8] host,"), std::string::npos);
    std::ifstream in(trace_);
    std::stringstream all;
    all << in.rdbuf();
    // Frame 1 starts the loops; frame 2 stops sound 7 and plays sound 8 once.
    EXPECT_NE(all.str().find(",loop,loop,loop,loop,loop,loop\n"), std::string::npos);
    EXPECT_NE(all.str().find(",stop,once,,,,\n"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace atshost
