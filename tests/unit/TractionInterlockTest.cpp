// Key 9 and the traction interlock, through the exported functions.
#include "cab/TractionInterlock.h"
#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

// Checks that a press of key 9 arms traction, that a frame at or past the deadline enables it if
// the doors are closed, and that the train gets no power until then. The deadline is fixed at the
// press, 4200 ms after the latest frame's time, so most tests run a frame first to set that base.
// Sound slots 7, 8 and 9 carry the off, on and ready commands: 1 plays once, -10000 stops, 2
// leaves the sound as it is. The set-up selects notch 4 and closes the doors but runs no frame,
// leaving the starting clock to each test.
class TractionTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        StartVehicle(0);
        SetPower(4);
        DoorClose();
    }
};

TEST_F(TractionTest, EnablesAtTheDeadlineAndReachesTheTrainOneFrameLater) {
    Frame(1000);
    KeyDown(9);
    Frame(1016);
    EXPECT_EQ(sound[8], 1);
    EXPECT_EQ(sound[7], -10000);
    Frame(5199);  // T + 4199
    EXPECT_EQ(panel[11], 0);
    EXPECT_EQ(sound[9], 2);
    Frame(5200);  // T + 4200
    // Power lags the panel by one frame: at 5200 slot 11 is already 1 while the notch is still
    // withheld, and notch 4 gets through at 5216.
    EXPECT_EQ(command.power, 0);
    EXPECT_EQ(panel[11], 1);
    EXPECT_EQ(sound[9], 1);
    Frame(5216);
    EXPECT_EQ(command.power, 4);
    EXPECT_EQ(sound[9], 2);
}

TEST_F(TractionTest, FirstPressBeforeAnyFrameCountsFromTimeZero) {
    KeyDown(9);
    Frame(4199);
    EXPECT_EQ(panel[11], 0);
    Frame(4200);
    EXPECT_EQ(panel[11], 1);
}

// The press's commands wait for the next frame. That frame, at 9000, is also past the deadline of
// 4200, so the ready sound joins them instead of waiting for a frame of its own.
TEST_F(TractionTest, ALateFirstFrameSendsAllThreeSoundsAtOnce) {
    Frame(0);
    KeyDown(9);
    Frame(9000);
    EXPECT_EQ(sound[7], -10000);
    EXPECT_EQ(sound[8], 1);
    EXPECT_EQ(sound[9], 1);
}

TEST_F(TractionTest, OpenDoorsHoldTheArmingUntilAFrameFindsThemClosed) {
    DoorOpen();
    Frame(0);
    KeyDown(9);
    Frames(16, 10000, 500);
    EXPECT_EQ(panel[11], 0);
    EXPECT_EQ(State().tractionArmed, 1);
    // Opening and closing between two frames leaves no trace, because only the door state that the
    // frame finds counts.
    DoorOpen();
    DoorClose();
    Frame(10016);  // no new delay
    EXPECT_EQ(panel[11], 1);
    EXPECT_EQ(sound[9], 1);
    DoorOpen();  // no longer matters once enabled
    Frame(10032);
    EXPECT_EQ(command.power, 4);
    EXPECT_EQ(panel[11], 1);
}

TEST_F(TractionTest, SwitchingOffWithdrawsTractionAtOnceAndCancelsArming) {
    Frame(0);
    KeyDown(9);
    Frame(4200);
    Frame(4216);
    ASSERT_EQ(command.power, 4);
    KeyDown(9);
    // Switching off has no lag, unlike enabling: the first frame after the press already returns
    // power 0.
    Frame(4232);
    EXPECT_EQ(command.power, 0);
    EXPECT_EQ(panel[11], 0);
    EXPECT_EQ(sound[7], 1);
    EXPECT_EQ(sound[8], -10000);

    KeyDown(9);  // arm again, then off before the deadline
    KeyUp(9);    // the release does nothing
    Frame(5000);
    KeyDown(9);
    // The cancelled arming was due at 4232 + 4200 = 8432, so these frames run well past it to show
    // that it never completes.
    Frames(5016, 20000, 1000);
    EXPECT_EQ(panel[11], 0);
    EXPECT_EQ(sound[9], 2);
}

// Both presses write slots 7 and 8 before a frame delivers them, so the second overwrites the
// first. The frame at 5000 lies past the first press's deadline of 4200 and shows that the arming
// went too.
TEST_F(TractionTest, TwoPressesBetweenFramesSendOnlyTheSecondsCommands) {
    Frame(0);
    KeyDown(9);
    KeyDown(9);
    Frame(16);
    EXPECT_EQ(sound[7], 1);
    EXPECT_EQ(sound[8], -10000);
    Frame(5000);
    EXPECT_EQ(State().tractionArmed, 0);
    EXPECT_EQ(panel[11], 0);
}

TEST_F(TractionTest, RestartKeepsTractionAndMeasuresFromTheOldRunsLastFrame) {
    Frame(20000);
    Initialize(1);
    KeyDown(9);  // deadline 24200, on the old run's clock
    Frame(0);
    Frame(24199);
    EXPECT_EQ(panel[11], 0);
    Frame(24200);
    EXPECT_EQ(panel[11], 1);
    Initialize(2);
    // Time 0 is far below the old deadline, yet power flows on this first frame: once enabled,
    // traction no longer depends on the clock.
    Frame(0);
    EXPECT_EQ(panel[11], 1);
    EXPECT_EQ(command.power, 4);
}

TEST_F(TractionTest, NothingCompletesAtTheTopOfTheClockUnlessArmedWithTheDoorsClosed) {
    Frame(0);
    Frame(kIntMax);  // switched off
    EXPECT_EQ(sound[9], 2);
    EXPECT_EQ(panel[11], 0);
    KeyDown(9);
    DoorOpen();
    // Pressed at the top of the clock, the deadline saturates to this same time and is already
    // reached, so only the open doors hold it back.
    Frame(kIntMax);
    EXPECT_EQ(panel[11], 0);
    DoorClose();
    Frame(kIntMax);
    EXPECT_EQ(sound[9], 1);
    EXPECT_EQ(panel[11], 1);
    Frame(kIntMax);  // enabled
    EXPECT_EQ(sound[9], 2);
}

// One press and one later frame, with the doors closed throughout; the frame may lie before the
// press in time.
struct DeadlineCase {
    std::int32_t pressAfter;  // frame time before the press
    std::int32_t frame;
    bool enabled;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const DeadlineCase& c) {
    return out << "pressed after " << c.pressAfter << ", frame " << c.frame;
}

class TractionDeadlineTest : public TractionTest,
                             public ::testing::WithParamInterface<DeadlineCase> {};

// Signed comparison throughout, and a deadline that saturates at the top of the clock.
TEST_P(TractionDeadlineTest, ReachedWhenTheDeadlineIsAtOrBeforeTheFrame) {
    const DeadlineCase c = GetParam();
    Frame(c.pressAfter);
    KeyDown(9);
    Frame(c.frame);
    EXPECT_EQ(panel[11], c.enabled ? 1 : 0);
}

// The first pair brackets -10000 + 4200 = -5800. A frame at 0 must count as later than that, which
// an unsigned comparison would get wrong. From kIntMax - 100 the sum does not fit: a wrapped
// deadline would be negative and enable at kIntMax - 1, whereas the saturated one waits for
// kIntMax.
INSTANTIATE_TEST_SUITE_P(
    Clock, TractionDeadlineTest,
    ::testing::Values(
        DeadlineCase{-10000, -5801, false}, DeadlineCase{-10000, -5800, true},
        DeadlineCase{-10000, 0, true}, DeadlineCase{0, -1, false},
        DeadlineCase{kIntMin, kIntMin + 4200, true}, DeadlineCase{kIntMax - 4200, kIntMax, true},
        DeadlineCase{kIntMax - 100, kIntMax - 1, false}, DeadlineCase{kIntMax - 100, kIntMax, true},
        // Cut short by the saturation: 1 ms, not 4200.
        DeadlineCase{kIntMax - 1, kIntMax - 1, false}, DeadlineCase{kIntMax - 1, kIntMax, true},
        DeadlineCase{kIntMax, kIntMax, true}, DeadlineCase{kIntMax, kIntMin, false}));

}  // namespace
}  // namespace atstest

namespace atstest {
namespace {

enum class TractionState { Off, Armed, Enabled };
enum class TractionEvent {
    Press,
    Release,
    FrameReached,
    FrameReachedDoorsOpen,
    FrameEarly,
    DoorOpen,
    DoorClose,
    Restart
};

struct TractionRow {
    TractionState from;
    TractionEvent event;
    TractionState to;
    std::int32_t off, on, ready;  // sound slots 7, 8 and 9 on the frame after the event
};

// Prints positions in the enums, so "from 1 event 2" means Armed with FrameReached; reordering the
// enumerators changes these numbers.
std::ostream& operator<<(std::ostream& out, const TractionRow& r) {
    return out << "from " << static_cast<int>(r.from) << " event " << static_cast<int>(r.event);
}

class TractionTableTest : public TractionTest, public ::testing::WithParamInterface<TractionRow> {
  protected:
    // Off after a first frame at 1000 ms; armed by a press after it (deadline 5200 ms); enabled
    // by a frame at the deadline. Each state is followed by a quiet frame.
    void Reach(TractionState state) {
        Frame(1000);
        if (state == TractionState::Off) return;
        KeyDown(9);
        Frame(1016);
        if (state == TractionState::Armed) return;
        Frame(5200);
        Frame(5216);
    }
    static TractionState Now() {
        const ats::PluginState& s = State();
        if (ats::TractionEnabled(s)) return TractionState::Enabled;
        return s.tractionArmed ? TractionState::Armed : TractionState::Off;
    }
};

TEST_P(TractionTableTest, EachStateAndEvent) {
    const TractionRow row = GetParam();
    Reach(row.from);
    std::int32_t time = 6000;  // past the deadline
    switch (row.event) {
        case TractionEvent::Press:
            KeyDown(9);
            break;
        case TractionEvent::Release:
            KeyUp(9);
            break;
        case TractionEvent::FrameReached:
            break;
        // Keeps the time of 6000, so the deadline has passed and only the doors can hold the
        // arming back.
        case TractionEvent::FrameReachedDoorsOpen:
            DoorOpen();
            break;
        case TractionEvent::FrameEarly:
            time = 1100;
            break;
        case TractionEvent::DoorOpen:
            DoorOpen();
            break;
        case TractionEvent::DoorClose:
            DoorClose();
            break;
        case TractionEvent::Restart:
            Initialize(1);
            break;
    }
    if (row.event == TractionEvent::Press || row.event == TractionEvent::Release ||
        row.event == TractionEvent::DoorOpen || row.event == TractionEvent::DoorClose ||
        row.event == TractionEvent::Restart) {
        // Without this, a release while armed would be followed by a frame at 6000, and the
        // passing deadline would enable traction. Repeating 1016 keeps the 5200 deadline ahead.
        time = State().frameTime;  // no time passes: only the event acts
    }
    Frame(time);
    EXPECT_EQ(Now(), row.to);
    EXPECT_EQ(panel[11], row.to == TractionState::Enabled ? 1 : 0);
    // The switch is on in both Armed and Enabled, while panel slot 11 tells those two apart.
    EXPECT_EQ(State().tractionSwitchOn, row.to == TractionState::Off ? 0 : 1);
    EXPECT_EQ(sound[7], row.off);
    EXPECT_EQ(sound[8], row.on);
    EXPECT_EQ(sound[9], row.ready);
}

using S = TractionState;
using E = TractionEvent;
// Ready is 1 in a single row, the step from Armed to Enabled; staying enabled past the deadline
// gives 2, so the sound is not restarted. A press sends the same off commands from Armed as from
// Enabled.
INSTANTIATE_TEST_SUITE_P(
    Transitions, TractionTableTest,
    ::testing::Values(TractionRow{S::Off, E::Press, S::Armed, -10000, 1, 2},
                      TractionRow{S::Off, E::Release, S::Off, 2, 2, 2},
                      TractionRow{S::Off, E::FrameReached, S::Off, 2, 2, 2},
                      TractionRow{S::Off, E::DoorOpen, S::Off, 2, 2, 2},
                      TractionRow{S::Off, E::Restart, S::Off, 2, 2, 2},
                      TractionRow{S::Armed, E::FrameReached, S::Enabled, 2, 2, 1},
                      TractionRow{S::Armed, E::FrameReachedDoorsOpen, S::Armed, 2, 2, 2},
                      TractionRow{S::Armed, E::FrameEarly, S::Armed, 2, 2, 2},
                      TractionRow{S::Armed, E::Press, S::Off, 1, -10000, 2},
                      TractionRow{S::Armed, E::Release, S::Armed, 2, 2, 2},
                      TractionRow{S::Armed, E::Restart, S::Armed, 2, 2, 2},
                      TractionRow{S::Enabled, E::Press, S::Off, 1, -10000, 2},
                      TractionRow{S::Enabled, E::FrameReached, S::Enabled, 2, 2, 2},
                      TractionRow{S::Enabled, E::DoorOpen, S::Enabled, 2, 2, 2},
                      TractionRow{S::Enabled, E::DoorClose, S::Enabled, 2, 2, 2},
                      TractionRow{S::Enabled, E::Restart, S::Enabled, 2, 2, 2}));

}  // namespace
}  // namespace atstest
