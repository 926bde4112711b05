// The frame cycle: brake supervision, the power gate, the lamps, the slots every frame writes and
// the one-shot sound commands.
#include <cmath>
#include <iomanip>
#include <vector>

#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

// Drives the plug-in through its exported calls and checks what one frame hands back: the brake,
// power and reverser commands, the panel lamps and the sound slots. A test sets up a run and the
// handles, calls Frame, then reads command, panel and sound, which Frame refills with a marker
// before the call so that an unwritten slot shows. Plug-in state is global and carries over from
// frame to frame, so the fixture restores the load values before each test, and the order of calls
// within a test matters. The parameterized tests take a row of inputs with its expected output.
struct SpeedCase {
    float speed;
    std::int32_t overspeedLamp;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const SpeedCase& c) {
    return out << std::setprecision(9) << "speed " << c.speed;
}

class OverspeedTest : public PluginTest, public ::testing::WithParamInterface<SpeedCase> {};

// The threshold is 130 + 2 km/h, compared with the float speed exactly.
TEST_P(OverspeedTest, ServiceNotchFromExactly132) {
    const SpeedCase c = GetParam();
    StartVehicle(0);
    SetBrake(3);
    Frame(100, c.speed);
    EXPECT_EQ(panel[1], c.overspeedLamp);
    // StartVehicle gives 8 service notches, so overspeed lifts the driver's 3 to 8; otherwise the
    // 3 passes through.
    EXPECT_EQ(command.brake, c.overspeedLamp == 1 ? 8 : 3);
}

// The neighbouring floats 132.0f and kBelow132 pin the threshold without any tolerance. NaN of
// either sign fails every ordered comparison and so must not count as overspeed, while 1e30f and
// infinity must, although neither fits an integer.
INSTANTIATE_TEST_SUITE_P(Speeds, OverspeedTest,
                         ::testing::Values(SpeedCase{132.0f, 1}, SpeedCase{kBelow132, 0},
                                           SpeedCase{130.0f, 0}, SpeedCase{1e30f, 1},
                                           SpeedCase{kInf, 1}, SpeedCase{-kInf, 0},
                                           SpeedCase{-132.0f, 0}, SpeedCase{-0.0f, 0},
                                           SpeedCase{kNaN, 0}, SpeedCase{-kNaN, 0}));

struct BrakeCase {
    std::int32_t driverBrake;
    float speed;
    std::int32_t brake;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const BrakeCase& c) {
    return out << std::setprecision(9) << "driver brake " << c.driverBrake << " at " << c.speed;
}

class SupervisedBrakeTest : public PluginTest, public ::testing::WithParamInterface<BrakeCase> {};

// Overspeed asks for at least the highest service notch and never weakens a stronger brake.
TEST_P(SupervisedBrakeTest, OverspeedNeverWeakensTheDriversBrake) {
    const BrakeCase c = GetParam();
    StartVehicle(0);
    SetBrake(c.driverBrake);
    Frame(100, c.speed);
    EXPECT_EQ(command.brake, c.brake);
}

// During overspeed the result is the larger of the driver's notch and 8: 3 gives 8, 9 stays 9 and
// -5 rises to 8. Just below 132 the driver's value passes unchanged, even 9, which lies above the
// service range.
INSTANTIATE_TEST_SUITE_P(Notches, SupervisedBrakeTest,
                         ::testing::Values(BrakeCase{0, 150.0f, 8}, BrakeCase{3, 132.0f, 8},
                                           BrakeCase{8, 132.0f, 8}, BrakeCase{9, 132.0f, 9},
                                           BrakeCase{9, 200.0f, 9},
                                           BrakeCase{kIntMax, 150.0f, kIntMax},
                                           BrakeCase{-5, 150.0f, 8}, BrakeCase{9, kBelow132, 9},
                                           BrakeCase{0, kBelow132, 0}));

TEST_F(PluginTest, SupervisionHasNoLatch) {
    StartVehicle(0);
    SetBrake(2);
    EXPECT_EQ(Frame(100, 140.0f).brake, 8);
    // One frame below the threshold is enough to give the driver's 2 back, with no key or reset in
    // between.
    EXPECT_EQ(Frame(116, kBelow132).brake, 2);
    EXPECT_EQ(panel[1], 0);
    EXPECT_EQ(Frame(132, 132.0f).brake, 8);
}

// Start position 2 leaves the ATS unpowered. The brake is then 9, one above the 8 service notches,
// and the overspeed lamp stays 0 even at 200, while the reverser still follows the driver.
TEST_F(PluginTest, UnpoweredRunHoldsTheEmergencyBrakeAtAnySpeed) {
    StartVehicle(2);
    SetBrake(0);
    SetReverser(1);
    for (float v : {0.0f, 200.0f, kNaN, -10.0f}) {
        Frame(100, v);
        EXPECT_EQ(command.brake, 9);
        EXPECT_EQ(command.reverser, 1);
        EXPECT_EQ(panel[0], 0);
        EXPECT_EQ(panel[1], 0);
        EXPECT_EQ(panel[8], 1);
    }
}

TEST_F(PluginTest, FrameBeforeAnySetUpRunsUnpowered) {
    SetReverser(-1);
    SetPower(5);
    Frame(0, 150.0f);
    // No vehicle data has arrived, so the emergency notch is still its load value 0, and an
    // unpowered frame commands 0 instead of 9.
    EXPECT_EQ(command.brake, 0);
    EXPECT_EQ(command.power, 0);
    EXPECT_EQ(command.reverser, -1);
    EXPECT_EQ(command.constantSpeed, 0);
    EXPECT_EQ(panel[0], 0);
    EXPECT_EQ(panel[1], 0);
    EXPECT_EQ(panel[8], 1);
}

TEST_F(PluginTest, LampsShowPowerAndServiceStart) {
    StartVehicle(0);
    Frame(100);
    EXPECT_EQ(panel[0], 1);
    EXPECT_EQ(panel[3], 1);
    EXPECT_EQ(panel[8], 0);
    // Position 1 also powers the ATS but is not the service start, so only panel slot 3 goes dark.
    Initialize(1);
    Frame(116);
    EXPECT_EQ(panel[0], 1);
    EXPECT_EQ(panel[3], 0);
}

struct LampCase {
    std::int32_t notch;
    float speed;
    std::int32_t lamp;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const LampCase& c) {
    return out << std::setprecision(9) << "notch " << c.notch << " at " << c.speed;
}

class LowSpeedLampTest : public PluginTest, public ::testing::WithParamInterface<LampCase> {};

// The lamp follows the driver's notch, whatever traction and the ATS power do.
TEST_P(LowSpeedLampTest, NotchThreeOrMoreBelow40) {
    const LampCase c = GetParam();
    // Position 0 runs powered and 2 unpowered; the same lamp value must come out of both.
    for (std::int32_t start : {0, 2}) {
        StartVehicle(start);
        SetPower(c.notch);
        Frame(100, c.speed);
        EXPECT_EQ(panel[9], c.lamp) << "start " << start;
        EXPECT_EQ(command.power, 0);
    }
}

// The speed bound is exclusive, so 40.0f gives 0 and the float just below it gives 1. Negative
// speeds down to minus infinity count as low, but NaN does not. Notch 2 stays dark even at
// standstill.
INSTANTIATE_TEST_SUITE_P(NotchesAndSpeeds, LowSpeedLampTest,
                         ::testing::Values(LampCase{3, 39.99f, 1}, LampCase{3, kBelow40, 1},
                                           LampCase{3, 40.0f, 0}, LampCase{3, -5.0f, 1},
                                           LampCase{3, -kInf, 1}, LampCase{3, kNaN, 0},
                                           LampCase{2, 0.0f, 0}, LampCase{kIntMax, 0.0f, 1},
                                           LampCase{-1, 0.0f, 0}, LampCase{kIntMin, 0.0f, 0}));

// The slots the README promises vehicle authors, written out apart from the frame cycle's own.
const std::set<int> kPanelWritten = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11};

// Eight single slots plus the fifteen sequence slots 100 to 114.
std::set<int> SoundWritten() {
    std::set<int> slots = {0, 1, 7, 8, 9, 10, 11, 12};
    for (int s = 100; s <= 114; ++s) slots.insert(s);
    return slots;
}

TEST_F(PluginTest, EveryFrameWritesExactlyTheSameSlots) {
    // Even a frame before any set-up has to fill the full set of slots.
    Frame(0);
    EXPECT_EQ(Written(panel), kPanelWritten);
    EXPECT_EQ(Written(sound), SoundWritten());
    StartVehicle(0);
    SetPower(4);
    Press(9);
    Press(7);
    KeyDown(10);
    Press(0);
    // The tone key went down after the frame at 0, so the frame at 100 falls in the attack, and
    // the one at 600 is past both the loop start at 421 and the attack stop at 521. The set of
    // written slots must not vary with the phase.
    for (std::int32_t t = 100; t < 6000; t += 500) {
        Frame(t, 133.0f);
        EXPECT_EQ(Written(panel), kPanelWritten) << t;
        EXPECT_EQ(Written(sound), SoundWritten()) << t;
        // These slots are written on every frame, yet hold 0 even with the sweep, tone and
        // sequence running during overspeed.
        for (int slot : {2, 4, 5}) EXPECT_EQ(panel[slot], 0);
        for (int slot : {0, 1}) EXPECT_EQ(sound[slot], 0);
    }
}

TEST_F(PluginTest, FirstFrameAfterLoadSendsTheLoadCommands) {
    StartVehicle(0);  // Initialize does not reset the commands
    Frame(0);
    for (int slot = 7; slot <= 12; ++slot) EXPECT_EQ(sound[slot], 0) << slot;
    for (int slot = 100; slot <= 114; ++slot) EXPECT_EQ(sound[slot], -10000) << slot;
    // The load commands go out once; from the second frame each slot carries 2, which means
    // continue.
    Frame(16);
    for (int slot = 7; slot <= 12; ++slot) EXPECT_EQ(sound[slot], 2) << slot;
    for (int slot = 100; slot <= 114; ++slot) EXPECT_EQ(sound[slot], 2) << slot;
}

// Each one-shot command, set between frames, reaches the host on exactly one frame.
TEST_F(PluginTest, OneShotCommandsAreSentOnceThenContinue) {
    // Uses up the load commands, which would otherwise go out together with the first command set
    // below.
    Frame(0);
    ats::OneShotSounds& sounds = ats::pluginState.sounds;
    std::vector<int> slots;
    for (int slot = 7; slot <= 12; ++slot) slots.push_back(slot);
    for (int slot = 100; slot <= 114; ++slot) slots.push_back(slot);
    for (int slot : slots) {
        sounds.Open();
        sounds.Set(slot, 1);
        Frame(16);
        // Checking the other slots too shows that a command neither leaks into a neighbour nor
        // brings back an earlier one.
        for (int other : slots)
            EXPECT_EQ(sound[other], other == slot ? 1 : 2) << slot << " " << other;
        Frame(32);
        EXPECT_EQ(sound[slot], 2) << slot;
    }
}

TEST_F(PluginTest, IgnoredBytesOfTheVehicleStateChangeNothing) {
    StartVehicle(0);
    Frame(100, 133.0f);
    const ats::HandleCommand plain = command;
    std::int32_t plainPanel[kHostArraySize];
    std::copy(std::begin(panel), std::end(panel), plainPanel);

    // Both runs must start from the same state, or a difference could come from the first frame
    // and not from the noisy fields.
    ats::RestoreLoadValues();
    StartVehicle(0);
    ats::VehicleState vehicle{-1.0e300, 133.0f, 100, kInf, -kInf, kNaN, 1.0f, -2.0f, 3.0e38f};
    // Elapse is called directly here, so the marker fill that Frame does has to be repeated; slots
    // left unwritten then match in the panel comparison as well.
    for (int i = 0; i < kHostArraySize; ++i) panel[i] = sound[i] = kMarker;
    const ats::HandleCommand noisy = Elapse(vehicle, panel, sound);
    EXPECT_EQ(noisy.brake, plain.brake);
    EXPECT_EQ(noisy.power, plain.power);
    EXPECT_EQ(noisy.reverser, plain.reverser);
    EXPECT_TRUE(std::equal(std::begin(panel), std::end(panel), plainPanel));
}

TEST_F(PluginTest, FrameRecordsSpeedAndTimeWithoutUndefinedArithmetic) {
    StartVehicle(0);
    // From kIntMax to kIntMin the clock jumps by more than 32 bits can hold, so a plain signed
    // subtraction of the two times would overflow.
    for (std::int32_t t : {kIntMax, kIntMin, -1, 0}) {
        Frame(t, kNaN);
        EXPECT_EQ(State().frameTime, t);
        // NaN is unequal even to itself, so an equality check could not pass here.
        EXPECT_TRUE(std::isnan(State().frameSpeed));
    }
}

}  // namespace
}  // namespace atstest
