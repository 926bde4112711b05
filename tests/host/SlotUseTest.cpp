// What a drive records of the slots a plug-in writes (SlotUse.h), and what a scenario takes from
// defaults (TakeDefaults): the vehicle statement after every load, names only where none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/outputs/RunOutputs.h"
#include "host/outputs/SlotUse.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"
#include "tests/common/QuietPlugin.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

// Writes panel[2] with 0 on every frame, panel[4] with the frame's count (more distinct values
// than a slot keeps), sound[9] with 1 on every third frame only, and nothing else; records the
// vehicle specs it gets.
class Writer final : public QuietPlugin {
  public:
    void SetVehicleSpec(const ats::VehicleSpec& spec) override { specs.push_back(spec); }
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                              std::int32_t* sound) override {
        ++frames_;
        panel[2] = 0;
        panel[4] = frames_ - 100;
        if (frames_ % 3 == 0) sound[9] = 1;
        return {};
    }
    void Reload() override { frames_ = 0; }
    std::vector<ats::VehicleSpec> specs;

  private:
    int frames_ = 0;
};

class SlotUseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = (fs::temp_directory_path() /
                 ("atshost-slot-use-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
    }
    void TearDown() override { fs::remove(path_); }

    // Plays text on the writer, the slots recorded to path_ and read back.
    SlotUse Play(const std::string& text, bool marked) {
        Scenario s;
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors));
        RunOptions options;
        options.markUnwritten = marked;
        OutputFiles files;
        files.slotUse = path_;
        RunReport report;
        EXPECT_TRUE(PlayWithOutputs(s, writer_, options, files, report)) << report.error;
        SlotUse use;
        std::string error;
        EXPECT_TRUE(ReadSlotUse(path_, use, error)) << error;
        return use;
    }

    Writer writer_;
    std::string path_;
};

TEST_F(SlotUseTest, MarkedArraysTellASlotWrittenWithZeroFromOneNeverWritten) {
    const SlotUse use = Play("load\nframes 0 5980 20 0\n", true);  // 300 frames
    EXPECT_EQ(use[2].frames, 300u);
    EXPECT_EQ(use[2].values, std::vector<std::int32_t>{0});
    EXPECT_EQ(use[3].frames, 0u);
    EXPECT_EQ(use[kSoundBase + 9].frames, 100u);  // only the frames that wrote it
    EXPECT_EQ(use[kSoundBase + 9].values, std::vector<std::int32_t>{1});
    // More distinct values than kept: the least and the greatest all the same.
    const SlotValues& many = use[4];
    EXPECT_EQ(many.least, -99);
    EXPECT_EQ(many.greatest, 200);
    EXPECT_TRUE(many.moreValues);
    EXPECT_EQ(many.values.size(), kMostSlotValues);
    EXPECT_EQ(many.values.front(), -99);
    EXPECT_TRUE(std::is_sorted(many.values.begin(), many.values.end()));
}

TEST_F(SlotUseTest, UnmarkedArraysCountTheFramesThatChangedASlot) {
    const SlotUse use = Play("load\nframes 0 5980 20 0\n", false);
    // panel[2] holds the 0 the host starts it with: never a change.
    EXPECT_EQ(use[2].frames, 0u);
    EXPECT_EQ(use[4].frames, 300u);
    // sound[9] becomes 1 once and stays so.
    EXPECT_EQ(use[kSoundBase + 9].frames, 1u);
}

TEST_F(SlotUseTest, AMalformedRecordIsRefusedWithItsLine) {
    for (const char* text : {"3 10 0 1 0 2 0\n", "3 0 0 0 0 0\n", "600 1 0 0 0 1 0\n", "x\n"}) {
        std::ofstream(path_) << "1 5 0 1 0 2 0 1\n" << text;
        SlotUse use;
        std::string error;
        EXPECT_FALSE(ReadSlotUse(path_, use, error)) << text;
        EXPECT_NE(error.find(":2: "), std::string::npos) << error;
    }
}

// ---- Defaults a scenario takes ----

Scenario Parsed(const std::string& text) {
    Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors)) << errors[0];
    return s;
}

std::vector<Statement> Statements(const Scenario& s) {
    std::vector<Statement> all;
    StatementStream stream(s);
    for (Statement st; stream.Next(st);) all.push_back(st);
    EXPECT_EQ(stream.error(), "");
    return all;
}

TEST(ScenarioDefaultsTest, TheVehicleFollowsEveryLoadAndReloadOnItsLine) {
    Scenario s =
        Parsed("name panel 3 own lamp\nload\nstart service\nframe 0 0\nreload\nframe 16\n");
    const Scenario defaults =
        Parsed("vehicle 8 5 2 6 10\nname panel 3 train lamp\nname sound 9 bell.wav\n");
    std::string error;
    ASSERT_TRUE(TakeDefaults(s, defaults, error)) << error;
    EXPECT_EQ(s.slotNames[3], "own lamp");
    EXPECT_EQ(s.slotNames[kSoundBase + 9], "bell.wav");
    std::vector<std::pair<Call, int>> calls;
    for (const Statement& st : Statements(s)) {
        if (st.op == Op::Call) calls.emplace_back(st.call, st.line);
    }
    const std::vector<std::pair<Call, int>> expected = {{Call::Load, 2},
                                                        {Call::Vehicle, 2},
                                                        {Call::Start, 3},
                                                        {Call::Reload, 5},
                                                        {Call::Vehicle, 5}};
    EXPECT_EQ(calls, expected);
    ASSERT_TRUE(s.vehicleAfterLoad);
    EXPECT_EQ(s.vehicleAfterLoad->args[1], 5);
    EXPECT_EQ(s.vehicleAfterLoad->args[4], 10);

    // Played, the plug-in gets the spec after each load.
    Writer writer;
    RunReport report;
    ASSERT_TRUE(PlayScenario(s, writer, RunOptions{}, report));
    ASSERT_EQ(writer.specs.size(), 2u);
    EXPECT_EQ(writer.specs[0].powerNotches, 5);
    EXPECT_EQ(writer.specs[1].cars, 10);
}

TEST(ScenarioDefaultsTest, TheScenariosOwnVehicleStatementWins) {
    Scenario s = Parsed("load\nvehicle 4\nframe 0 0\n");
    std::string error;
    ASSERT_TRUE(TakeDefaults(s, Parsed("vehicle 8 5 2 6 10\n"), error));
    EXPECT_FALSE(s.vehicleAfterLoad);
    int vehicles = 0;
    for (const Statement& st : Statements(s))
        vehicles += st.op == Op::Call && st.call == Call::Vehicle;
    EXPECT_EQ(vehicles, 1);
}

}  // namespace
}  // namespace atshost
