#include "supervision/FrameCycle.h"

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "plugin/Int32.h"
#include "plugin/PluginState.h"

namespace ats {

namespace {

constexpr std::int32_t kOverspeedMargin = 2;  // km/h above the limit
constexpr float kLowSpeedLampBelow = 40.0f;   // km/h
constexpr std::int32_t kLowSpeedLampFromNotch = 3;

static_assert(kSoundFirstSequence + kSequencePositionCount == kSoundSlotsUsed);

constexpr std::int32_t kDark = 0;  // the value of a panel slot that is written but never lit

constexpr std::int32_t Flag(bool on) { return on ? 1 : 0; }

// The speed is compared with the integer threshold exactly: a double holds both without rounding,
// and a NaN compares false.
bool AtOrAbove(float speed, std::int32_t threshold) {
    return static_cast<double>(speed) >= static_cast<double>(threshold);
}

std::int32_t SupervisedBrake(const PluginState& s) {
    if (!s.atsPowered) return s.emergencyNotch;
    if (s.overspeed) return s.driverBrake > s.maxServiceNotch ? s.driverBrake : s.maxServiceNotch;
    return s.driverBrake;
}

void WritePanel(const PluginState& s, std::int32_t* panel) {
    panel[kPanelAtsPowered] = Flag(s.atsPowered);
    panel[kPanelOverspeed] = Flag(s.overspeed);
    panel[kPanelDarkA] = kDark;
    panel[kPanelServiceStart] = Flag(s.serviceStartLamp);
    panel[kPanelDarkB] = kDark;
    panel[kPanelDarkC] = kDark;
    panel[kPanelAtsUnpowered] = Flag(!s.atsPowered);
    panel[kPanelLowSpeedNotch] = s.lowSpeedNotchLamp;
    panel[kPanelSweep] = s.sweepValue;
    panel[kPanelTraction] = Flag(s.tractionEnabled);
}

void WriteSound(const PluginState& s, std::int32_t* sound) {
    sound[kSoundFixedLoopA] = kSoundLoop;
    sound[kSoundFixedLoopB] = kSoundLoop;
    sound[kSoundTractionOff] = s.soundTractionOff;
    sound[kSoundTractionOn] = s.soundTractionOn;
    sound[kSoundTractionReady] = s.soundTractionReady;
    sound[kSoundToneAttack] = s.soundToneAttack;
    sound[kSoundToneLoop] = s.soundToneLoop;
    sound[kSoundToneRelease] = s.soundToneRelease;
    for (int k = 0; k < kSequencePositionCount; ++k) {
        sound[kSoundFirstSequence + k] = s.sequenceSlots[k];
    }
}

// A command set once reaches the host on exactly one frame.
void ResetOneShotCommands(PluginState& s) {
    s.soundTractionOff = kSoundContinue;
    s.soundTractionOn = kSoundContinue;
    s.soundTractionReady = kSoundContinue;
    s.soundToneAttack = kSoundContinue;
    s.soundToneLoop = kSoundContinue;
    s.soundToneRelease = kSoundContinue;
    for (std::int32_t& command : s.sequenceSlots) command = kSoundContinue;
}

}  // namespace

HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    PluginState& s = pluginState;
    HandleCommand command{};

    s.frameSpeed = vehicle.speed;
    s.frameTime = vehicle.time;

    s.overspeed =
        s.atsPowered && AtOrAbove(s.frameSpeed, WrappingAdd(s.speedLimit, kOverspeedMargin));

    command.brake = SupervisedBrake(s);
    // Decided before the traction step, so traction reaches the train one frame after it enables.
    command.power = s.tractionEnabled ? s.driverPower : kPowerOff;
    s.lowSpeedNotchLamp =
        Flag(s.driverPower >= kLowSpeedLampFromNotch && s.frameSpeed < kLowSpeedLampBelow);

    command.reverser = s.driverReverser;
    command.constantSpeed = kConstantSpeedContinue;

    StepSweep();
    StepTraction();
    StepTone();

    WritePanel(s, panel);
    WriteSound(s, sound);
    ResetOneShotCommands(s);

    return command;
}

}  // namespace ats
