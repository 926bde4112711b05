// Keys 7 and 8 and the sweep on panel slot 10, through the exported functions.
#include <algorithm>
#include <random>
#include <vector>

#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

class SweepTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        StartVehicle(0);
    }

    // The values panel slot 10 shows over the next n frames.
    std::vector<std::int32_t> Shown(int n) {
        std::vector<std::int32_t> values;
        for (int i = 0; i < n; ++i) {
            Frame(clock_ += 16);
            values.push_back(panel[10]);
        }
        return values;
    }

    std::int32_t clock_ = 0;
};

struct SweepPoint {
    int ratePresses;  // presses of key 8 before key 7
    int frame;        // 1 is the first frame after key 7
    std::int32_t value;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const SweepPoint& c) {
    return out << c.ratePresses << " rate presses, frame " << c.frame;
}

class SweepTableTest : public SweepTest, public ::testing::WithParamInterface<SweepPoint> {};

TEST_P(SweepTableTest, WorkedValuesFromZero) {
    const SweepPoint p = GetParam();
    for (int i = 0; i < p.ratePresses; ++i) Press(8);
    Press(7);
    EXPECT_EQ(Shown(p.frame).back(), p.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SweepTableTest,
    ::testing::Values(SweepPoint{0, 1, 12}, SweepPoint{0, 33, 396}, SweepPoint{0, 34, 408},
                      SweepPoint{0, 35, 396}, SweepPoint{0, 68, 0}, SweepPoint{0, 69, 12},
                      SweepPoint{1, 1, 18}, SweepPoint{1, 23, 414}, SweepPoint{1, 24, 396},
                      SweepPoint{1, 46, 0}, SweepPoint{2, 1, 25}, SweepPoint{2, 16, 400},
                      SweepPoint{2, 17, 375}, SweepPoint{2, 32, 0}, SweepPoint{2, 33, 25},
                      SweepPoint{3, 1, 12}, SweepPoint{3, 34, 408}));

TEST_F(SweepTest, StaysAtZeroUntilSwitchedOn) {
    Press(8);
    EXPECT_EQ(Shown(3), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(SweepTest, RateChangeMidSweepSwingsBetweenNewTurningValues) {
    Press(7);
    Shown(33);
    Press(8);
    Press(8);
    const std::vector<std::int32_t> values = Shown(200);
    EXPECT_EQ(values.front(), 421);
    EXPECT_EQ(values[1], 396);
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), -4);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 421);
}

TEST_F(SweepTest, RateChangeNearTheBottomTurnsBelowZero) {
    Press(7);
    EXPECT_EQ(Shown(67).back(), 12);
    Press(8);
    Press(8);
    const std::vector<std::int32_t> values = Shown(200);
    EXPECT_EQ(values.front(), -13);
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), -13);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 412);
}

TEST_F(SweepTest, SwitchedOffItFreezesAndResumesInTheSameDirection) {
    Press(7);
    Shown(5);
    Press(7);
    EXPECT_EQ(Shown(4), (std::vector<std::int32_t>{60, 60, 60, 60}));
    Press(8);  // takes effect once switched on again
    Press(7);
    EXPECT_EQ(Shown(3), (std::vector<std::int32_t>{78, 96, 114}));
}

TEST_F(SweepTest, TwoTogglesBetweenFramesAndTheReleasesChangeNothing) {
    Press(7);
    Shown(3);
    Press(7);
    Press(7);
    KeyUp(7);
    KeyUp(8);
    EXPECT_EQ(Shown(3), (std::vector<std::int32_t>{48, 60, 72}));
}

TEST_F(SweepTest, RestartContinuesTheRamp) {
    Press(7);
    Shown(34);  // 408, about to fall
    Initialize(2);
    EXPECT_EQ(Shown(2), (std::vector<std::int32_t>{396, 384}));
}

// Whatever the rate changes, the value stays between -24 and 424.
TEST_F(SweepTest, ValueStaysWithinItsBoundsUnderRandomRateChanges) {
    std::mt19937 random(20261220);
    Press(7);
    std::int32_t low = 0, high = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        if (random() % 3 == 0) Press(8);
        Frame(frame);
        low = std::min(low, panel[10]);
        high = std::max(high, panel[10]);
    }
    EXPECT_GE(low, -24);
    EXPECT_LE(high, 424);
    EXPECT_LT(low, 0);  // the run did reach the edges it checks
    EXPECT_GT(high, 400);
}

// The rule itself, a frame at a time, against the plug-in over long legs: switches and rate
// changes at random frames, so that legs start anywhere and run through many turns.
TEST_F(SweepTest, EveryFrameShowsWhatTheStepAndTurnRuleGives) {
    constexpr std::int32_t kSteps[] = {12, 18, 25};
    std::mt19937 random(20261221);
    bool on = false;
    int rate = 0;
    bool falling = false;
    std::int32_t value = 0;
    for (int frame = 0; frame < 50000; ++frame) {
        if (random() % 97 == 0) {
            Press(7);
            on = !on;
        }
        if (random() % 89 == 0) {
            Press(8);
            rate = (rate + 1) % 3;
        }
        if (on && !falling) {
            value += kSteps[rate];
            falling = value >= 400;
        } else if (on) {
            value -= kSteps[rate];
            falling = value > 0;
        }
        Frame(clock_ += 16);
        ASSERT_EQ(panel[10], value) << "frame " << frame;
    }
}

}  // namespace
}  // namespace atstest
