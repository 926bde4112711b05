#include "supervision/FrameCycle.h"

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "plugin/Int32.h"
#include "plugin/PluginState.h"

namespace ats {

namespace {

static_assert(kSoundFirstSequence + kSequencePositionCount == kSoundSlotsUsed);

constexpr std::int32_t kDark = 0;  // the value of a panel slot that is written but never lit
constexpr std::int32_t kLit = 1;

constexpr std::int32_t Flag(bool on) { return on ? kLit : kDark; }

// The slots that no cab step changes. The host sees the panel only once Elapse has returned, so
// they are written as soon as they are known and no value has to be kept across the cab steps.
void WriteSupervisionPanel(const PluginState& s, std::int32_t* panel) {
    // Two lamps show the ATS power, one lit at a time; one flag read makes both.
    const std::int32_t powered = Flag(s.atsPowered);
    panel[kPanelAtsPowered] = powered;
    panel[kPanelOverspeed] = Flag(s.overspeed);
    panel[kPanelDarkA] = kDark;
    panel[kPanelServiceStart] = Flag(s.serviceStartLamp);
    panel[kPanelDarkB] = kDark;
    panel[kPanelDarkC] = kDark;
    panel[kPanelAtsUnpowered] = kLit - powered;
    panel[kPanelLowSpeedNotch] = s.lowSpeedNotchLamp;
}

// The slots of the cab functions, as this frame's steps leave them.
void WriteCabPanel(const PluginState& s, std::int32_t* panel) {
    panel[kPanelSweep] = s.sweepValue;
    panel[kPanelTraction] = Flag(s.tractionEnabled);
}

// Sends each one-shot command once and leaves continue behind. The commands lie in the state in
// the order of their slots, and all are sent before any is reset: each run of copies and of
// resets is then straight-line code that the 64-bit build turns into wide moves, and that the
// 32-bit build, short of registers, keeps one command at a time.
void WriteSound(PluginState& s, std::int32_t* sound) {
    sound[kSoundFixedLoopA] = kSoundLoop;
    sound[kSoundFixedLoopB] = kSoundLoop;
    sound[kSoundTractionOff] = s.soundTractionOff.Pending();
    sound[kSoundTractionOn] = s.soundTractionOn.Pending();
    sound[kSoundTractionReady] = s.soundTractionReady.Pending();
    sound[kSoundToneAttack] = s.soundToneAttack.Pending();
    sound[kSoundToneLoop] = s.soundToneLoop.Pending();
    sound[kSoundToneRelease] = s.soundToneRelease.Pending();
#pragma GCC unroll 16
    for (int k = 0; k < kSequencePositionCount; ++k)
        sound[kSoundFirstSequence + k] = s.sequenceSlots[k].Pending();
    s.soundTractionOff.Set(kSoundContinue);
    s.soundTractionOn.Set(kSoundContinue);
    s.soundTractionReady.Set(kSoundContinue);
    s.soundToneAttack.Set(kSoundContinue);
    s.soundToneLoop.Set(kSoundContinue);
    s.soundToneRelease.Set(kSoundContinue);
#pragma GCC unroll 16
    for (int k = 0; k < kSequencePositionCount; ++k) s.sequenceSlots[k].Set(kSoundContinue);
}

}  // namespace

HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    PluginState& s = pluginState;
    HandleCommand command{};

    // The speed is only ever handled as its bits, so that no floating-point instruction sees it.
    const std::uint32_t speedKey = OrderKey(FloatBits(vehicle.speed));
    s.frameSpeed = vehicle.speed;
    s.frameTime = vehicle.time;

    s.lowSpeedNotchLamp = Flag(Below(speedKey, s.lowSpeedLampBelow));
    s.overspeed = AtOrAbove(speedKey, s.overspeedFrom);  // no speed while the ATS is unpowered

    command.brake = s.overspeed ? s.brakeAtOverspeed : s.brakeBelowOverspeed;
    // Taken before the traction step, so traction reaches the train one frame after it enables.
    command.power = s.tractionPower;

    command.reverser = s.driverReverser;
    command.constantSpeed = kConstantSpeedContinue;
    WriteSupervisionPanel(s, panel);

    StepSweep();
    StepTraction();
    StepTone();

    WriteCabPanel(s, panel);
    WriteSound(s, sound);

    return command;
}

}  // namespace ats
