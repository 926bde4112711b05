// The state at load, the start of a run, the setters and the key codes the plug-in ignores.
#include "cab/TractionInterlock.h"
#include "supervision/BrakeSupervision.h"
#include "tests/unit/PluginFixture.h"

namespace atstest {
namespace {

using ats::PluginState;

TEST_F(PluginTest, LoadValuesHoldBeforeAnyCall) {
    const PluginState& s = State();
    EXPECT_EQ(s.sequenceIndex, 11);
    EXPECT_EQ(s.sweepRate, 1);
    EXPECT_EQ(s.sweepStep, 0);  // an off sweep stands
    for (int slot = ats::kSoundFirstSequence; slot <= ats::kSoundLastSequence; ++slot) {
        EXPECT_EQ(s.sounds.Next(slot), ats::kSoundStop) << slot;
    }
    // Everything else is 0 or false, the six feature sound commands included.
    const std::int32_t zeros[] = {
        s.maxServiceNotch,
        s.emergencyNotch,
        s.driverPower,
        s.driverBrake,
        s.driverReverser,
        s.frameTime,
        s.speedLimit,
        s.lowSpeedNotchLamp,
        s.tractionSwitchOn,
        s.tractionArmed,
        s.tractionDeadline,
        s.sounds.Next(ats::kSoundTractionOff),
        s.sounds.Next(ats::kSoundTractionOn),
        s.sounds.Next(ats::kSoundTractionReady),
        s.toneState,
        s.toneDeadline,
        s.sounds.Next(ats::kSoundToneAttack),
        s.sounds.Next(ats::kSoundToneLoop),
        s.sounds.Next(ats::kSoundToneRelease),
        s.sweepOn,
        s.sweepValue,
        s.sweepFalling,
    };
    for (std::int32_t value : zeros) EXPECT_EQ(value, 0);
    const bool falses[] = {s.doorsClosed, s.atsPowered, s.serviceStartLamp,
                           ats::TractionEnabled(s)};
    for (bool value : falses) EXPECT_FALSE(value);
    EXPECT_EQ(s.frameSpeed, 0.0f);
}

struct StartCase {
    bool specFirst;
    std::int32_t position;
    bool powered;
    bool serviceLamp;
    std::int32_t driverBrake;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const StartCase& c) {
    return out << (c.specFirst ? "after vehicle data, " : "before vehicle data, ") << "position "
               << c.position;
}

class StartRunTest : public PluginTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartRunTest, InitializeSetsPowerLampAndBrakeFromThePosition) {
    const StartCase c = GetParam();
    if (c.specFirst) SetVehicleSpec({8, 1, 2, 3, 4});
    Initialize(c.position);
    EXPECT_EQ(State().speedLimit, 130);
    EXPECT_EQ(State().atsPowered, c.powered);
    EXPECT_EQ(State().serviceStartLamp, c.serviceLamp);
    EXPECT_EQ(State().driverBrake, c.driverBrake);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, StartRunTest,
    ::testing::Values(StartCase{true, 0, true, true, 8}, StartCase{true, 1, true, false, 9},
                      StartCase{true, 2, false, false, 9}, StartCase{true, 3, true, true, 8},
                      StartCase{true, -1, true, true, 8}, StartCase{true, kIntMax, true, true, 8},
                      StartCase{true, kIntMin, true, true, 8},
                      // 257 and 258 end in the bits of 1 and 2: a switch on the low bits would
                      // take them for those positions.
                      StartCase{true, 257, true, true, 8}, StartCase{true, 258, true, true, 8},
                      // Before any vehicle data both notch numbers are still 0.
                      StartCase{false, 0, true, true, 0}, StartCase{false, 1, true, false, 0},
                      StartCase{false, 2, false, false, 0}));

TEST_F(PluginTest, InitializeChangesOnlyItsFourFields) {
    StartVehicle(0);
    SetPower(4);
    SetReverser(-1);
    DoorClose();
    Frame(500, 70.0f);
    Press(9);
    Press(7);
    KeyDown(10);
    Press(0);
    Frame(600, 70.0f);
    const PluginState before = State();

    Initialize(2);
    PluginState expected = before;
    expected.speedLimit = 130;
    expected.atsPowered = false;
    expected.serviceStartLamp = false;
    expected.driverBrake = 9;
    // With the fields that follow them: no speed counts as overspeed, the brakes and the panel's
    // lamps are derived.
    expected.overspeedFrom = ats::kNoKeysAtOrAbove;
    ats::DeriveSupervisedBrakes(expected);
    ats::DeriveStartLamps(expected);
    EXPECT_TRUE(State() == expected);

    Initialize(0);
    EXPECT_TRUE(State().atsPowered);
    EXPECT_TRUE(State().serviceStartLamp);
    EXPECT_EQ(State().driverBrake, 8);
}

TEST_F(PluginTest, SettersStoreTheirArgumentAsItComes) {
    StartVehicle(1);
    SetBrake(3);
    EXPECT_EQ(State().driverBrake, 3);
    SetPower(kIntMin);
    SetReverser(kIntMax);
    EXPECT_EQ(State().driverPower, kIntMin);
    EXPECT_EQ(State().driverReverser, kIntMax);
    DoorClose();
    DoorClose();
    EXPECT_TRUE(State().doorsClosed);
    DoorOpen();
    EXPECT_FALSE(State().doorsClosed);
}

TEST_F(PluginTest, VehicleSpecSetsBothNotchesAndLeavesTheDriversBrake) {
    StartVehicle(0);
    SetVehicleSpec({5, 9, 9, 9, 9});
    EXPECT_EQ(State().maxServiceNotch, 5);
    EXPECT_EQ(State().emergencyNotch, 6);
    EXPECT_EQ(State().driverBrake, 8);
    // The largest notch count wraps instead of overflowing.
    SetVehicleSpec({kIntMax, 0, 0, 0, 0});
    EXPECT_EQ(State().emergencyNotch, kIntMin);
}

class IgnoredCallTest : public PluginTest, public ::testing::WithParamInterface<int> {};

// Calls that must change nothing at all, from a state in which every cab function is busy.
TEST_P(IgnoredCallTest, ChangesNoState) {
    StartVehicle(0);
    Frame(100, 50.0f);
    Press(9);
    Press(7);
    KeyDown(10);
    Press(0);
    KeyDown(2);
    const PluginState before = State();
    // 0x109 and 0x8000000A end in the bits of codes 9 and 10: a dispatch that cut the code short
    // would act on them.
    const std::int32_t codes[] = {3,       4,       5,     6,
                                  11,      15,      16,    -1,
                                  kIntMin, kIntMax, 0x109, static_cast<std::int32_t>(0x8000000Au)};
    switch (GetParam()) {
        case 0:
            for (std::int32_t k : codes) KeyDown(k);
            break;
        case 1:
            for (std::int32_t k : codes) KeyUp(k);
            break;
        case 2:
            KeyUp(7);
            KeyUp(8);
            KeyUp(9);
            break;
        case 3:
            Load();
            Dispose();
            HornBlow(kIntMin);
            SetSignal(-1);
            SetBeaconData({kIntMax, kIntMin, kNaN, -1});
            break;
        case 4:
            EXPECT_EQ(GetPluginVersion(), 0x20000);
            break;
    }
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(GetPluginVersion(), 0x20000);
}

INSTANTIATE_TEST_SUITE_P(Calls, IgnoredCallTest, ::testing::Range(0, 5));

}  // namespace
}  // namespace atstest
