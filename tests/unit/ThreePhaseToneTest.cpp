// Key 10 and the three-phase tone, through the exported functions.
#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

struct ToneFrame {
    std::int32_t time;
    std::int32_t attack, loop, release;  // sound slots 10, 11 and 12
};

class ToneTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        StartVehicle(0);
        Frame(1000);
        Frame(1000);  // past the first frame's load commands
    }

    void ExpectFrames(std::initializer_list<ToneFrame> frames) {
        for (const ToneFrame& f : frames) {
            Frame(f.time);
            EXPECT_EQ(sound[10], f.attack) << "at " << f.time;
            EXPECT_EQ(sound[11], f.loop) << "at " << f.time;
            EXPECT_EQ(sound[12], f.release) << "at " << f.time;
        }
    }
};

TEST_F(ToneTest, AttackThenLoopAt421ThenAttackStopAt521ThenRelease) {
    KeyDown(10);  // T = 1000
    ExpectFrames({{1050, 1, 2, 2},
                  {1420, 2, 2, 2},
                  {1421, 2, 0, 2},
                  {1450, 2, 2, 2},
                  {1520, 2, 2, 2},
                  {1521, -10000, 2, 2},
                  {1560, -10000, 2, 2}});  // again on every frame while held
    KeyUp(10);
    ExpectFrames({{1580, -10000, -10000, 1}, {1600, 2, 2, 2}});
}

TEST_F(ToneTest, ReleaseBeforeTheLoopStartsEndsItForGood) {
    KeyDown(10);
    ExpectFrames({{1100, 1, 2, 2}});
    KeyUp(10);
    ExpectFrames({{1200, -10000, -10000, 1}, {1500, 2, 2, 2}, {2000, 2, 2, 2}});
}

TEST_F(ToneTest, PressAndReleaseBetweenTwoFrames) {
    KeyDown(10);
    KeyUp(10);
    ExpectFrames({{1016, -10000, -10000, 1}, {2000, 2, 2, 2}});
}

TEST_F(ToneTest, LateFirstFramesMergeThePhases) {
    KeyDown(10);
    ExpectFrames({{1450, 1, 0, 2}, {1520, 2, 2, 2}, {1521, -10000, 2, 2}});
    KeyUp(10);
    Frame(1600);
    KeyDown(10);  // T = 1600: a first frame 521 ms on never plays the attack
    ExpectFrames({{2121, -10000, 0, 2}});
}

TEST_F(ToneTest, SecondPressAndIdleReleaseDoNothing) {
    KeyDown(10);
    Frame(1100);
    KeyDown(10);
    ExpectFrames({{1420, 2, 2, 2}, {1421, 2, 0, 2}});
    KeyUp(10);
    KeyUp(10);
    ExpectFrames({{1440, -10000, -10000, 1}});
    KeyUp(10);
    ExpectFrames({{1460, 2, 2, 2}});
}

TEST_F(ToneTest, PressBeforeTheFirstFrameAfterLoadCountsFromZero) {
    ats::RestoreLoadValues();
    KeyDown(10);
    ExpectFrames({{521, -10000, 0, 0}});
}

TEST_F(ToneTest, HeldAcrossARestartWaitsForTheOldClock) {
    KeyDown(10);
    Initialize(1);
    ExpectFrames({{0, 1, 2, 2}, {1420, 2, 2, 2}, {1421, 2, 0, 2}});
    KeyUp(10);
    ExpectFrames({{1430, -10000, -10000, 1}});
}

TEST_F(ToneTest, DeadlinesSaturateAtTheTopOfTheClock) {
    Frame(kIntMax - 10);
    KeyDown(10);
    // Wrapped, the deadline would lie in the past and the loop would start at once.
    ExpectFrames({{kIntMax - 5, 1, 2, 2}, {kIntMax, -10000, 0, 2}});
    KeyUp(10);
    Frame(kIntMax - 450);
    Frame(kIntMax - 450);
    KeyDown(10);  // the loop start fits; the attack stop 100 ms later does not, and waits
    ExpectFrames({{kIntMax - 29, 1, 0, 2}, {kIntMax - 1, 2, 2, 2}, {kIntMax, -10000, 2, 2}});
}

}  // namespace
}  // namespace atstest
