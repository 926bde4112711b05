#include "supervision/FrameCycle.h"

#include <cstddef>

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "plugin/Int32.h"
#include "plugin/PluginState.h"

namespace ats {

namespace {

static_assert(kSoundFirstSequence + kSequencePositionCount == kSoundSlotsUsed);

// Copies the slots first to last of the panel image, a run that the host's panel has alike.
void CopyPanelRun(const PluginState& s, int first, int last, std::int32_t* panel) {
    __builtin_memcpy(panel + first, &s.panelImage[first],
                     (last - first + 1) * sizeof(std::int32_t));
}

// The panel image holds every slot as this frame leaves it, so the panel is two runs of it; slots
// 4 and 5, always dark, are written as such (a load less each for the 32-bit build, and one store
// for the 64-bit one), and the two never written are left out.
void WritePanel(const PluginState& s, std::int32_t* panel) {
    CopyPanelRun(s, kPanelAtsPowered, kPanelServiceStart, panel);
    panel[kPanelDarkB] = kDark;
    panel[kPanelDarkC] = kDark;
    CopyPanelRun(s, kPanelAtsUnpowered, kPanelTraction, panel);
}

// The six commands of the traction interlock and the tone lie one after another in the state, in
// the order of their slots.
constexpr int kCabSoundCount = kSoundToneRelease - kSoundTractionOff + 1;
static_assert(offsetof(PluginState, soundToneRelease) - offsetof(PluginState, soundTractionOff) ==
              (kCabSoundCount - 1) * sizeof(OneShotSound));
static_assert(sizeof(OneShotSound) == sizeof(std::int32_t));

// Sends each one-shot command once and leaves continue behind. Each run of commands goes to its
// run of slots as one block copy, which the 64-bit build makes in wide moves, and all are sent
// before any is reset, so that the resets too are one run of stores.
void WriteSound(PluginState& s, std::int32_t* sound) {
    sound[kSoundFixedLoopA] = kSoundLoop;
    sound[kSoundFixedLoopB] = kSoundLoop;
    // Copied from the state as a whole, as the run spans several fields.
    const auto* state = reinterpret_cast<const unsigned char*>(&s);
    __builtin_memcpy(sound + kSoundTractionOff, state + offsetof(PluginState, soundTractionOff),
                     kCabSoundCount * sizeof(OneShotSound));
    __builtin_memcpy(sound + kSoundFirstSequence, s.sequenceSlots, sizeof s.sequenceSlots);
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

    // The speed is only ever handled as its bits, so that no floating-point instruction sees it.
    const std::uint32_t speedKey = OrderKey(FloatBits(vehicle.speed));
    s.frameSpeed = vehicle.speed;
    s.frameTime = vehicle.time;

    s.lowSpeedNotchLamp = Flag(Below(speedKey, s.lowSpeedLampBelow));
    s.panelImage[kPanelLowSpeedNotch] = s.lowSpeedNotchLamp;
    s.overspeed = AtOrAbove(speedKey, s.overspeedFrom);  // no speed while the ATS is unpowered
    s.panelImage[kPanelOverspeed] = Flag(s.overspeed);

    // Power and reverser as they stand before the traction step, so traction reaches the train one
    // frame after it enables. They lie side by side in the state as in the command and are taken
    // before the brake, which lets the 64-bit build move both at once.
    HandleCommand command{};
    command.power = s.tractionPower;
    command.reverser = s.driverReverser;
    command.constantSpeed = kConstantSpeedContinue;
    command.brake = s.overspeed ? s.brakeAtOverspeed : s.brakeBelowOverspeed;

    StepSweep();
    StepTraction();
    StepTone();

    WritePanel(s, panel);
    WriteSound(s, sound);

    return command;
}

}  // namespace ats
