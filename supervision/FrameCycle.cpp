#include "supervision/FrameCycle.h"

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "plugin/Int32.h"
#include "plugin/PluginState.h"

namespace ats {

namespace {

constexpr std::uint32_t kLowSpeedLampBelowKey = KeyAtOrAbove(40);  // km/h
constexpr std::int32_t kLowSpeedLampFromNotch = 3;

static_assert(kSoundFirstSequence + kSequencePositionCount == kSoundSlotsUsed);

constexpr std::int32_t kDark = 0;  // the value of a panel slot that is written but never lit

constexpr std::int32_t Flag(bool on) { return on ? 1 : 0; }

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

struct SoundOutput {
    int slot;
    OneShotSound* command;
};

// Every one-shot sound command with the slot that carries it; a cab function with sounds adds its
// rows here, and the sequence player's fifteen positions follow.
constexpr SoundOutput kFeatureSounds[] = {
    {kSoundTractionOff, &pluginState.soundTractionOff},
    {kSoundTractionOn, &pluginState.soundTractionOn},
    {kSoundTractionReady, &pluginState.soundTractionReady},
    {kSoundToneAttack, &pluginState.soundToneAttack},
    {kSoundToneLoop, &pluginState.soundToneLoop},
    {kSoundToneRelease, &pluginState.soundToneRelease},
};
constexpr int kFeatureSoundCount = sizeof kFeatureSounds / sizeof kFeatureSounds[0];

struct SoundOutputTable {
    SoundOutput rows[kFeatureSoundCount + kSequencePositionCount];
};

constexpr SoundOutputTable WithSequencePositions() {
    SoundOutputTable table{};
    for (int i = 0; i < kFeatureSoundCount; ++i) table.rows[i] = kFeatureSounds[i];
    for (int k = 0; k < kSequencePositionCount; ++k) {
        table.rows[kFeatureSoundCount + k] = {kSoundFirstSequence + k,
                                              &pluginState.sequenceSlots[k]};
    }
    return table;
}
constexpr SoundOutputTable kSoundOutputs = WithSequencePositions();

// Sends each one-shot command once and leaves continue behind. Unrolled, the table's slots and
// addresses become constants: straight-line loads and stores, no index or branch.
void WriteSound(std::int32_t* sound) {
    sound[kSoundFixedLoopA] = kSoundLoop;
    sound[kSoundFixedLoopB] = kSoundLoop;
#pragma GCC unroll 32
    for (const SoundOutput& out : kSoundOutputs.rows) sound[out.slot] = out.command->Take();
}

}  // namespace

HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    PluginState& s = pluginState;
    HandleCommand command{};

    // The speed is only ever handled as its bits, so that no floating-point instruction sees it.
    const std::uint32_t speedKey = OrderKey(FloatBits(vehicle.speed));
    s.frameSpeed = vehicle.speed;
    s.frameTime = vehicle.time;

    s.lowSpeedNotchLamp =
        Flag(s.driverPower >= kLowSpeedLampFromNotch && Below(speedKey, kLowSpeedLampBelowKey));
    s.overspeed = s.atsPowered && AtOrAbove(speedKey, s.overspeedFrom);

    command.brake = SupervisedBrake(s);
    // Decided before the traction step, so traction reaches the train one frame after it enables.
    command.power = s.tractionEnabled ? s.driverPower : kPowerOff;

    command.reverser = s.driverReverser;
    command.constantSpeed = kConstantSpeedContinue;

    StepSweep();
    StepTone();
    StepTraction();

    WritePanel(s, panel);
    WriteSound(sound);

    return command;
}

}  // namespace ats
