// Keys 0, 1 and 2 and the sequence player, through the exported functions.
#include <vector>

#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

constexpr std::int32_t kNoCommand = 0;  // in a table row: the player sets no command
constexpr std::int32_t kStopAll = -1;   // all fifteen stopped, nothing played

class SequenceTest : public PluginTest {
  protected:
    void SetUp() override {
        PluginTest::SetUp();
        StartVehicle(0);
        Frame(0);  // past the first frame's load commands
    }

    void StandAt(std::int32_t position) {
        while (State().sequenceIndex < position) Press(0);
        Frame(16);
    }

    // What the last frame sent on sound slots 100 to 114: kNoCommand when all are 2, kStopAll
    // when all are -10000, otherwise the one slot that got 1 with all others -10000.
    std::int32_t Sent() const {
        int twos = 0, stops = 0, played = -1, plays = 0;
        for (int slot = 100; slot <= 114; ++slot) {
            if (sound[slot] == 2) ++twos;
            if (sound[slot] == -10000) ++stops;
            if (sound[slot] == 1) {
                played = slot;
                ++plays;
            }
        }
        if (twos == 15) return kNoCommand;
        if (stops == 15) return kStopAll;
        if (stops == 14 && plays == 1) return played;
        ADD_FAILURE() << "mixed commands on the sequence slots";
        return -2;
    }
};

struct SequenceEvent {
    std::int32_t position;
    bool press;
    std::int32_t key;
    std::int32_t positionAfter;
    std::int32_t sent;  // slot played, kStopAll or kNoCommand
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const SequenceEvent& c) {
    return out << "at " << c.position << (c.press ? " press " : " release ") << c.key;
}

class SequenceTableTest : public SequenceTest,
                          public ::testing::WithParamInterface<SequenceEvent> {};

TEST_P(SequenceTableTest, EachPressAndRelease) {
    const SequenceEvent e = GetParam();
    StandAt(e.position);
    if (e.press) {
        KeyDown(e.key);
    } else {
        KeyUp(e.key);
    }
    Frame(32);
    EXPECT_EQ(State().sequenceIndex, e.positionAfter);
    EXPECT_EQ(Sent(), e.sent);
    Frame(48);
    EXPECT_EQ(Sent(), kNoCommand);
}

INSTANTIATE_TEST_SUITE_P(
    Events, SequenceTableTest,
    ::testing::Values(
        SequenceEvent{11, true, 0, 11, kStopAll}, SequenceEvent{24, true, 0, 24, kStopAll},
        SequenceEvent{25, true, 0, 25, kNoCommand}, SequenceEvent{11, false, 0, 12, 101},
        SequenceEvent{24, false, 0, 25, 114}, SequenceEvent{25, false, 0, 25, kNoCommand},
        SequenceEvent{17, true, 1, 17, kStopAll}, SequenceEvent{17, true, 2, 17, kStopAll},
        SequenceEvent{12, false, 1, 11, kStopAll}, SequenceEvent{11, false, 1, 11, kStopAll},
        SequenceEvent{12, false, 2, 11, 100}, SequenceEvent{25, false, 2, 24, 113},
        SequenceEvent{11, false, 2, 11, kStopAll}));

TEST_F(SequenceTest, WalksFrom12To25AndThenLetsTheLastSoundPlayOut) {
    for (std::int32_t position = 12; position <= 25; ++position) {
        Press(0);
        Frame(position * 16);
        EXPECT_EQ(Sent(), position + 89);
    }
    Press(0);
    Frame(1000);
    EXPECT_EQ(Sent(), kNoCommand);
    Frame(1016);
    EXPECT_EQ(Sent(), kNoCommand);
    EXPECT_EQ(State().sequenceIndex, 25);
}

TEST_F(SequenceTest, BackSilentlyThenForwardPlaysTheSamePositionAgain) {
    StandAt(20);
    Press(1);
    Frame(32);
    EXPECT_EQ(Sent(), kStopAll);
    EXPECT_EQ(State().sequenceIndex, 19);
    Press(0);
    Frame(48);
    EXPECT_EQ(Sent(), 109);
}

TEST_F(SequenceTest, CommandsSetTwiceBetweenFramesKeepOnlyTheLast) {
    KeyUp(0);  // a release with no press steps and plays all the same
    KeyDown(1);
    Frame(32);
    EXPECT_EQ(Sent(), kStopAll);
    EXPECT_EQ(State().sequenceIndex, 12);

    KeyUp(0);
    KeyUp(0);
    Frame(48);
    EXPECT_EQ(Sent(), 103);
    EXPECT_EQ(State().sequenceIndex, 14);
}

TEST_F(SequenceTest, HeldKeyKeepsTheSequenceSilentUntilReleased) {
    StandAt(15);
    KeyDown(0);
    Frame(32);
    EXPECT_EQ(Sent(), kStopAll);
    Frame(48);
    Frame(64);
    EXPECT_EQ(Sent(), kNoCommand);
    KeyUp(0);
    Frame(80);
    EXPECT_EQ(Sent(), 105);
}

TEST_F(SequenceTest, RestartKeepsThePositionAndAPlayingSound) {
    StandAt(17);
    Initialize(2);
    Frame(0);
    EXPECT_EQ(Sent(), kNoCommand);
    Press(0);
    Frame(16);
    EXPECT_EQ(Sent(), 107);
}

TEST_F(SequenceTest, PendingCommandsGoOutOnTheFirstFrameOfARestartedRun) {
    Press(0);
    Initialize(1);
    Frame(0);
    EXPECT_EQ(Sent(), 101);
}

}  // namespace
}  // namespace atstest
