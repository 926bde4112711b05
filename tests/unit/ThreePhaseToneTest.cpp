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

// In sustain every frame past the attack's stop sends it again, on whatever clock the frames come.
TEST_F(ToneTest, AClockSetBackInSustainHoldsTheStopBackUntilItsTime) {
    KeyDown(10);  // T = 1000
    ExpectFrames({{1050, 1, 2, 2}, {1521, -10000, 0, 2}, {1600, -10000, 2, 2}});
    Initialize(1);
    ExpectFrames({{0, 2, 2, 2}, {1520, 2, 2, 2}, {1521, -10000, 2, 2}, {9000, -10000, 2, 2}});
    Frame(1000);  // and back again, by a host that passes an earlier time
    EXPECT_EQ(sound[10], 2);
}

// A key of another cab function sets its commands beside the held stop, which a frame whose time
// lies before the stop again leaves out.
TEST_F(ToneTest, AHeldStopGoesWithOtherCommandsOnItsFramesOnly) {
    KeyDown(10);  // T = 1000
    ExpectFrames({{1050, 1, 2, 2}, {1521, -10000, 0, 2}});
    Press(0);
    ExpectFrames({{1600, -10000, 2, 2}});
    EXPECT_EQ(sound[101], 1);
    Press(2);
    ExpectFrames({{1000, 2, 2, 2}});
    EXPECT_EQ(sound[100], 1);
    ExpectFrames({{1010, 2, 2, 2}, {1521, -10000, 2, 2}});
}

TEST_F(ToneTest, AnIdleToneSendsNothingAtTheTopOfTheClock) {
    ExpectFrames({{kIntMax, 2, 2, 2}});
    KeyDown(10);
    KeyUp(10);
    ExpectFrames({{kIntMax, -10000, -10000, 1}, {kIntMax, 2, 2, 2}});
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

TEST_F(ToneTest, APressAfterAFrameAtTheTopOfTheClockNeverSendsTheAttack) {
    Frame(kIntMax);
    KeyDown(10);
    ExpectFrames({{kIntMax, -10000, 0, 2}, {kIntMax, -10000, 2, 2}});
}

}  // namespace
}  // namespace atstest

namespace atstest {
namespace {

enum class Phase { Idle, Attack, Sustain };
enum class ToneEvent { Press, Release, FrameNothingDue, FrameLoopDue, FrameStopDue };

struct ToneRow {
    Phase from;
    ToneEvent event;
    Phase to;
    std::int32_t attack, loop, release;  // sound slots 10, 11 and 12 on the frame after the event
};

std::ostream& operator<<(std::ostream& out, const ToneRow& r) {
    return out << "from " << static_cast<int>(r.from) << " event " << static_cast<int>(r.event);
}

class ToneTableTest : public PluginTest, public ::testing::WithParamInterface<ToneRow> {
  protected:
    // The press follows a frame at 1000 ms, so the loop is due at 1421 ms and the stop at 1521.
    void Reach(Phase phase) {
        StartVehicle(0);
        Frame(1000);
        if (phase == Phase::Idle) return;
        KeyDown(10);
        Frame(1016);
        if (phase == Phase::Sustain) Frame(1421);
    }
};

TEST_P(ToneTableTest, EachPhaseAndEvent) {
    const ToneRow row = GetParam();
    Reach(row.from);
    std::int32_t time = row.from == Phase::Sustain ? 1430 : 1017;  // no step is due yet
    switch (row.event) {
        case ToneEvent::Press:
            KeyDown(10);
            break;
        case ToneEvent::Release:
            KeyUp(10);
            break;
        case ToneEvent::FrameNothingDue:
            time = row.from == Phase::Sustain ? 1520 : 1420;  // before the stop, or the loop
            break;
        case ToneEvent::FrameLoopDue:
            time = 1450;
            break;
        case ToneEvent::FrameStopDue:
            time = 1521;
            break;
    }
    Frame(time);
    EXPECT_EQ(State().toneState, static_cast<int>(row.to));
    EXPECT_EQ(sound[10], row.attack);
    EXPECT_EQ(sound[11], row.loop);
    EXPECT_EQ(sound[12], row.release);
}

using P = Phase;
using T = ToneEvent;
INSTANTIATE_TEST_SUITE_P(
    Transitions, ToneTableTest,
    ::testing::Values(ToneRow{P::Idle, T::Press, P::Attack, 1, 2, 2},
                      ToneRow{P::Idle, T::Release, P::Idle, 2, 2, 2},
                      ToneRow{P::Idle, T::FrameStopDue, P::Idle, 2, 2, 2},
                      ToneRow{P::Attack, T::Press, P::Attack, 2, 2, 2},
                      ToneRow{P::Attack, T::FrameNothingDue, P::Attack, 2, 2, 2},
                      ToneRow{P::Attack, T::FrameLoopDue, P::Sustain, 2, 0, 2},
                      ToneRow{P::Attack, T::FrameStopDue, P::Sustain, -10000, 0, 2},
                      ToneRow{P::Attack, T::Release, P::Idle, -10000, -10000, 1},
                      ToneRow{P::Sustain, T::Press, P::Sustain, 2, 2, 2},
                      ToneRow{P::Sustain, T::FrameNothingDue, P::Sustain, 2, 2, 2},
                      ToneRow{P::Sustain, T::FrameStopDue, P::Sustain, -10000, 2, 2},
                      ToneRow{P::Sustain, T::Release, P::Idle, -10000, -10000, 1}));

}  // namespace
}  // namespace atstest
