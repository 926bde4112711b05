// Playing scenarios: expectations, the trace and its columns, a long trace and a failed write,
// marking unwritten slots, sound counts, outputs written whole or not at all, and a chart whose
// size does not grow with the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/calls/SameSlots.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/CsvTrace.h"
#include "host/outputs/GoldenTrace.h"
#include "host/outputs/RunOutputs.h"
#include "host/outputs/Summary.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"
#include "tests/common/QuietPlugin.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

// A plug-in that shows what a host must cope with: it writes panel[3] only on even frames and
// sends one sound command per frame, cycling through stop, loop, play once and continue.
class SparsePlugin final : public QuietPlugin {
  public:
    std::int32_t GetPluginVersion() override { return 7; }
    ats::HandleCommand Elapse(const ats::VehicleState& v, std::int32_t* panel,
                              std::int32_t* sound) override {
        ++frames_;
        if (frames_ % 2 == 0) panel[3] = frames_;
        static const std::int32_t kCycle[4] = {-10000, 0, 1, 2};
        sound[5] = kCycle[(frames_ - 1) % 4];
        return {v.time, 0, 0, 0};
    }
    void Reload() override { frames_ = 0; }

  private:
    std::int32_t frames_ = 0;
};

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("atshost-run-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        linked_.Reload();
    }
    void TearDown() override { fs::remove_all(dir_); }

    Scenario Parse(const std::string& text) {
        Scenario s;
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors)) << errors[0];
        return s;
    }

    // Plays with a trace and returns the CSV.
    std::string PlayTraced(const std::string& text, Plugin& plugin, RunOptions options,
                           RunReport& report) {
        OutputFiles files;
        files.traceScratch = (dir_ / "frames.scratch").string();
        EXPECT_TRUE(PlayWithOutputs(Parse(text), plugin, options, files, report)) << report.error;
        std::string error;
        EXPECT_TRUE(WriteTrace(files.traceScratch, (dir_ / "t.csv").string(), options.markUnwritten,
                               false, error))
            << error;
        return Read(dir_ / "t.csv");
    }

    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }

    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
    LinkedPlugin linked_;
};

TEST_F(RunTest, ReportsEachFailedExpectationWithItsLine) {
    const Scenario s = Parse(
        "expect brake=0\n"
        "load\nvehicle 8\nstart service\nframe 0 0\n"
        "expect brake=8 panel[0]=1 sound[9]=1\n"
        "expect version=131072\n"
        "version\nexpect version=131072\n");
    RunReport report;
    ASSERT_TRUE(PlayScenario(s, linked_, {}, report));
    EXPECT_EQ(report.held, 3);
    ASSERT_EQ(report.failures.size(), 3u);
    EXPECT_EQ(report.failures[0], "t.scenario:1: expected brake=0, but no frame has run yet");
    EXPECT_EQ(report.failures[1], "t.scenario:6: expected sound[9]=1, got 0");
    EXPECT_EQ(report.failures[2],
              "t.scenario:7: expected version=131072, but no version was asked for yet");
    EXPECT_NE(Summarize(s, report).find("expectations: 3 held, 3 failed"), std::string::npos);
}

TEST_F(RunTest, FailuresBeyondTheListAreCountedAndNoExpectationIsSaid) {
    std::string text = "frame 0 0\n";
    for (std::size_t i = 0; i < kMaxListedFailures + 7; ++i) text += "expect brake=3\n";
    const Scenario s = Parse(text);
    RunReport report;
    ASSERT_TRUE(PlayScenario(s, linked_, {}, report));
    EXPECT_EQ(report.failed, kMaxListedFailures + 7);
    EXPECT_EQ(report.failures.size(), kMaxListedFailures);
    EXPECT_NE(Summarize(s, report).find("\n  and 7 more failures\n"), std::string::npos);

    const Scenario none = Parse("frame 0 0\n");
    ASSERT_TRUE(PlayScenario(none, linked_, {}, report));
    EXPECT_NE(Summarize(none, report).find("expectations: none"), std::string::npos);
}

TEST_F(RunTest, AnUnwrittenSlotIsNamedAsSuchNotByTheMarker) {
    RunOptions options;
    options.markUnwritten = true;
    SparsePlugin plugin;
    RunReport report;
    ASSERT_TRUE(PlayScenario(Parse("frame 0 0\nexpect panel[3]=0 sound[5]=-10000\n"), plugin,
                             options, report));
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0],
              "t.scenario:2: expected panel[3]=0, but the plug-in did not write panel[3] on the "
              "last frame");
}

TEST_F(RunTest, ReloadBringsBackTheLoadValues) {
    const Scenario s = Parse(
        "load\nvehicle 8\nstart service\nkey press 7\nframe 0 0\nframe 16 0\n"
        "expect panel[10]=24\nreload\nframe 32 0\nexpect panel[10]=0 panel[0]=0 sound[7]=0\n");
    RunReport report;
    ASSERT_TRUE(PlayScenario(s, linked_, {}, report));
    EXPECT_TRUE(report.failures.empty()) << report.failures[0];
}

// Observers see each call as the plug-in gets it, with its line: a key press as its key down
// and then its key up, with nothing between them, and the plug-in gets the same.
TEST_F(RunTest, AKeyPressReachesObserversAndThePluginAsAKeyDownAndAKeyUp) {
    struct Seen final : RunObserver {
        void Call(const HostCall& c) override {
            calls.push_back(std::string(RowOf(c.call).words) + " " + std::to_string(c.args[0]) +
                            " line " + std::to_string(c.line));
        }
        void Frame(const FrameView&) override { calls.push_back("frame"); }
        std::vector<std::string> calls;
    } seen;
    class KeyPlugin final : public QuietPlugin {
      public:
        void KeyDown(std::int32_t key) override { calls.push_back("down " + std::to_string(key)); }
        void KeyUp(std::int32_t key) override { calls.push_back("up " + std::to_string(key)); }
        std::vector<std::string> calls;
    } plugin;
    RunObserver* const observers[] = {&seen};
    RunReport report;
    ASSERT_TRUE(PlayScenario(Parse("key press F\nframe 0 0\nkey down 3\nkey up 3\n"), plugin, {},
                             observers, report));
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"key down 9 line 1", "key up 9 line 1", "frame",
                                                    "key down 3 line 3", "key up 3 line 4"}));
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"down 9", "up 9", "down 3", "up 3"}));
}

TEST_F(RunTest, TraceHasAColumnOnlyForSlotsThePluginChanged) {
    SparsePlugin plugin;
    RunReport report;
    EXPECT_EQ(PlayTraced("frames 0 48 16 131.99998474121094\nframe 40 nan\n", plugin, {}, report),
              "frame,time,speed,brake,power,reverser,constantSpeed,panel[3],sound[5]\n"
              "1,0,131.99998,0,0,0,0,0,-10000\n"
              "2,16,131.99998,16,0,0,0,2,0\n"
              "3,32,131.99998,32,0,0,0,2,1\n"
              "4,48,131.99998,48,0,0,0,4,2\n"
              "5,40,nan,40,0,0,0,4,-10000\n");
    EXPECT_EQ(report.frames, 5u);
    EXPECT_EQ(report.simulatedMs, 48);  // the clock going back adds nothing
}

// The run compares the arrays passing over the blocks its copy of the last frame holds as zeros:
// a slot is seen wherever it lies, when its block turns to zeros and back, and when it changes
// beside a slot that holds still.
TEST_F(RunTest, TraceSeesEveryChangeWhereverItLies) {
    struct Write {
        bool sound;
        int slot;
        std::int32_t value;
    };
    class ScriptedPlugin final : public QuietPlugin {
      public:
        explicit ScriptedPlugin(std::vector<std::vector<Write>> frames) : frames_(frames) {}
        ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                                  std::int32_t* sound) override {
            for (const Write& w : frames_[frame_++]) (w.sound ? sound : panel)[w.slot] = w.value;
            return {};
        }

      private:
        std::vector<std::vector<Write>> frames_;
        std::size_t frame_ = 0;
    };
    ScriptedPlugin plugin({{{false, 200, 5}, {true, 255, 7}},
                           {{false, 200, 0}},
                           {{false, 200, 5}, {false, 201, 0}},
                           {},
                           {{true, 255, 0}, {false, 200, 5}},
                           {{true, 255, 7}, {false, 17, 3}}});
    RunReport report;
    EXPECT_EQ(
        PlayTraced("frames 0 80 16\n", plugin, {}, report),
        "frame,time,speed,brake,power,reverser,constantSpeed,panel[17],panel[200],sound[255]\n"
        "1,0,0,0,0,0,0,0,5,7\n"
        "2,16,0,0,0,0,0,0,0,7\n"
        "3,32,0,0,0,0,0,0,5,7\n"
        "4,48,0,0,0,0,0,0,5,7\n"
        "5,64,0,0,0,0,0,0,5,0\n"
        "6,80,0,0,0,0,0,3,5,7\n");
}

#ifndef _WIN32
// Both forms of the comparison, whichever this processor runs: a difference is found in a block
// whose reference is loaded and in one only tested for zero, at either end of the array.
TEST(SameSlotsSparse, FindsEachDifference) {
    using Same = bool (*)(const std::int32_t*, const std::int32_t*, std::uint32_t);
    std::vector<Same> forms = {SameSlotsSparseSse2<kHostSlots>};
    if (__builtin_cpu_supports("avx2")) forms.push_back(SameSlotsSparseAvx2<kHostSlots>);
    for (const Same same : forms) {
        std::int32_t reference[kHostSlots] = {};
        reference[20] = 9;  // block 1 holds more than zeros
        const std::uint32_t nonzero = 1u << 1;
        for (const int slot : {0, 15, 20, 31, 200, kHostSlots - 1}) {
            std::int32_t array[kHostSlots];
            std::copy(std::begin(reference), std::end(reference), array);
            EXPECT_TRUE(same(array, reference, nonzero));
            array[slot] ^= 1 << 30;
            EXPECT_FALSE(same(array, reference, nonzero)) << "slot " << slot;
        }
    }
}
#endif

TEST_F(RunTest, MarkingUnwrittenSlotsLeavesTheirCellsEmpty) {
    RunOptions options;
    options.markUnwritten = true;
    SparsePlugin plugin;
    RunReport report;
    EXPECT_EQ(PlayTraced("frames 0 32 16 5\n", plugin, options, report),
              "frame,time,speed,brake,power,reverser,constantSpeed,panel[3],sound[5]\n"
              "1,0,5,0,0,0,0,,-10000\n"
              "2,16,5,16,0,0,0,2,0\n"
              "3,32,5,32,0,0,0,,1\n");
}

TEST_F(RunTest, CountsTheFramesOnWhichEachSoundCommandWasSent) {
    SparsePlugin plugin;
    RunReport report;
    ASSERT_TRUE(PlayWithOutputs(Parse("frames 0 160 16\n"), plugin, {}, {}, report));  // 11 frames
    ASSERT_EQ(report.sounds.size(), 1u);
    EXPECT_EQ(report.sounds[0].first, 5);
    EXPECT_EQ(report.sounds[0].second.stop, 3u);
    EXPECT_EQ(report.sounds[0].second.loop, 3u);
    EXPECT_EQ(report.sounds[0].second.once, 3u);

    // Our own plug-in: the first frame's load commands, then one play-once per key.
    linked_.Reload();
    ASSERT_TRUE(PlayWithOutputs(Parse("load\nframes 0 100 10\nkey press 9\nframes 110 200 10\n"),
                                linked_, {}, {}, report));
    for (const auto& [slot, c] : report.sounds) {
        if (slot == 8) {
            EXPECT_EQ(c.loop, 1u);
            EXPECT_EQ(c.once, 1u);
        }
        if (slot == 100) {
            EXPECT_EQ(c.stop, 1u);
        }
    }
}

// A plug-in whose answers stay the same for long stretches, as a real drive's do: it writes
// panel[0] (the frame's number) on the first frame of every kStretch, and its brake notch is the
// number of stretches done.
class StretchPlugin final : public QuietPlugin {
  public:
    static constexpr std::int32_t kStretch = 40000;
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                              std::int32_t*) override {
        ++frames_;
        if (frames_ % kStretch == 1) panel[0] = frames_;
        return {frames_ / kStretch, 0, 0, 0};
    }

  private:
    std::int32_t frames_ = 0;
};

// Long enough for many write blocks and parts made on several threads (a slot's value carried
// into parts that do not change it, a run of repeated frames across parts) and a frame number
// that gains digits, mostly frames that repeat the last but for their time: each line as printf
// makes it.
TEST_F(RunTest, ALongTraceHasEveryLineInOrder) {
    constexpr int kFrames = 200000;
    for (const bool mark : {false, true}) {
        std::string expected = "frame,time,speed,brake,power,reverser,constantSpeed,panel[0]\n";
        char line[96];
        for (int k = 1; k <= kFrames; ++k) {
            const int time = 16 * (k - 1);
            const bool wrote = k % StretchPlugin::kStretch == 1;
            const int last = k - (k - 1) % StretchPlugin::kStretch;
            char cell[16] = "";
            if (!mark || wrote) std::snprintf(cell, sizeof cell, "%d", last);
            std::snprintf(line, sizeof line, "%d,%d,%s,%d,0,0,0,%s\n", k, time,
                          time < 2400000 ? "5" : "7.5", k / StretchPlugin::kStretch, cell);
            expected += line;
        }
        StretchPlugin plugin;
        RunOptions options;
        options.markUnwritten = mark;
        RunReport report;
        const std::string got = PlayTraced("frames 0 2399984 16 5\nframes 2400000 3199984 16 7.5\n",
                                           plugin, options, report);
        ASSERT_EQ(got.size(), expected.size()) << "marking unwritten slots: " << mark;
        EXPECT_TRUE(got == expected)
            << "marking unwritten slots: " << mark << ", first difference at byte "
            << std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
    }
}

TEST_F(RunTest, AFailedTraceWriteIsReportedWithItsReason) {
    SparsePlugin plugin;
    OutputFiles files;
    files.traceScratch = (dir_ / "frames.scratch").string();
    RunReport report;
    ASSERT_TRUE(PlayWithOutputs(Parse("frames 0 1600000 16\n"), plugin, {}, files, report));
    std::string error;
    EXPECT_FALSE(WriteTrace(files.traceScratch, "/dev/full", false, false, error));
    EXPECT_EQ(error, "/dev/full: cannot write the trace: " + std::string(std::strerror(ENOSPC)));
}

// The scratch trace is checked as it is read, however it was damaged: never a trace made of it.
TEST_F(RunTest, ADamagedScratchTraceIsNamedAsSuch) {
    StretchPlugin plugin;
    OutputFiles files;
    files.traceScratch = (dir_ / "frames.scratch").string();
    RunReport report;
    ASSERT_TRUE(PlayWithOutputs(Parse("frames 0 1600000 16\n"), plugin, {}, files, report));
    const std::string scratch = Read(files.traceScratch);
    // A byte out of the first part's frames: it ends short, and the next parts start amiss.
    const std::string cut = scratch.substr(0, 10) + scratch.substr(11);
    struct Case {
        std::string bytes, error;
    };
    const Case cases[] = {
        {"", "the scratch trace is damaged or incomplete"},
        {scratch.substr(0, scratch.size() - 1), "the scratch trace is damaged or incomplete"},
        {cut, "the scratch trace is damaged"},
    };
    for (const Case& c : cases) {
        Write(files.traceScratch, c.bytes);
        std::string error;
        EXPECT_FALSE(
            WriteTrace(files.traceScratch, (dir_ / "t.csv").string(), false, false, error));
        EXPECT_EQ(error, files.traceScratch + ": " + c.error) << c.bytes.size() << " bytes";
    }
}

// A plug-in that faults in its third Elapse, as a guarded call reports it.
class FaultingPlugin final : public QuietPlugin {
  public:
    std::int32_t GetPluginVersion() override { return 0; }
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                              std::int32_t*) override {
        if (++frames_ == 3) throw PluginFault{"Elapse faulted: access violation"};
        panel[0] = frames_;
        return {};
    }

  private:
    int frames_ = 0;
};

TEST_F(RunTest, AFaultEndsTheRunAtItsLineAndWritesNoChart) {
    FaultingPlugin plugin;
    OutputFiles files;
    files.chart = (dir_ / "t.svg").string();
    RunReport report;
    EXPECT_TRUE(
        PlayWithOutputs(Parse("frame 0 0\nexpect panel[0]=1\nframes 16 100 16\nexpect brake=0\n"),
                        plugin, {}, files, report));
    EXPECT_EQ(report.fault, "t.scenario:3: Elapse faulted: access violation");
    EXPECT_FALSE(report.completed);
    EXPECT_EQ(report.frames, 2u);
    EXPECT_EQ(report.held, 1u);  // the summary so far
    EXPECT_FALSE(fs::exists(dir_ / "t.svg"));
}

TEST_F(RunTest, GoldenTracesNameTheFirstDifference) {
    const std::string header = "frame,time,speed,brake,power,reverser,constantSpeed,sound[9]\n";
    Write(dir_ / "golden.csv", header + "1,0,0,8,0,0,0,2\n2,16,0,8,0,0,0,1\n");
    struct Case {
        std::string got, difference;
    };
    const Case cases[] = {
        {header + "1,0,0,8,0,0,0,2\n2,16,0,8,0,0,0,1\n", ""},
        {header + "1,0,0,8,0,0,0,2\n2,16,0,8,0,0,0,2\n",
         "frame 2, column sound[9]: golden 1, got 2"},
        {header + "1,0,0,8,0,0,0,\n2,16,0,8,0,0,0,1\n",
         "frame 1, column sound[9]: golden 2, got (not written)"},
        {header + "1,0,0,8,0,0,0,2\n", "golden 2 frames, got 1"},
        {header + "1,0,0,8,0,0,0,2\n2,16,0,8,0,0,0,1\n3,32,0,8,0,0,0,2\n",
         "golden 2 frames, got 3"},
        {"frame,time,speed,brake,power,reverser,constantSpeed,sound[8]\n",
         "column 8: golden sound[9], got sound[8] (the run changed other slots than the golden "
         "trace records)"},
    };
    for (const Case& c : cases) {
        Write(dir_ / "got.csv", c.got);
        std::string difference;
        EXPECT_EQ(
            SameTrace((dir_ / "golden.csv").string(), (dir_ / "got.csv").string(), difference),
            c.difference.empty());
        EXPECT_EQ(difference, c.difference);
    }
}

TEST_F(RunTest, ChartOfALongRunStaysSmall) {
    OutputFiles files;
    files.chart = (dir_ / "short.svg").string();
    const std::string drive =
        "load\nvehicle 8\nstart service\nkey press 7\nkey press 9\ndoor close\npower 4\n";
    RunReport report;
    ASSERT_TRUE(
        PlayWithOutputs(Parse(drive + "frames 0 60000 16 0 150\n"), linked_, {}, files, report));
    linked_.Reload();
    files.chart = (dir_ / "long.svg").string();
    ASSERT_TRUE(
        PlayWithOutputs(Parse(drive + "frames 0 3600000 16 0 150\n"), linked_, {}, files, report));
    const std::string chart = Read(dir_ / "long.svg");
    EXPECT_EQ(chart.rfind("<svg", 0), 0u);
    EXPECT_NE(chart.find("</svg>"), std::string::npos);
    EXPECT_NE(chart.find("panel[10]"), std::string::npos);
    EXPECT_NE(chart.find("run time (min:s)"), std::string::npos);
    // Sixty times the frames, and not even twice the size.
    EXPECT_LT(chart.size(), 2 * fs::file_size(dir_ / "short.svg"));
    EXPECT_LT(chart.size(), 400000u);
}

}  // namespace
}  // namespace atshost
