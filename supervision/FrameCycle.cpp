#include "supervision/FrameCycle.h"

#include <cstddef>

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "state/Float32.h"
#include "state/OneShotSound.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

namespace {

static_assert(kSoundFirstSequence + kSoundSequenceCount == kSoundSlotsUsed);

// The speed and the time lie side by side in the vehicle's record and in the state, so that a frame
// records both in one move, as bytes.
static_assert(offsetof(VehicleState, time) == offsetof(VehicleState, speed) + sizeof(float));
static_assert(offsetof(PluginState, frameTime) ==
              offsetof(PluginState, frameSpeed) + sizeof(float));

void RecordFrame(const VehicleState& vehicle, PluginState& s) {
    __builtin_memcpy(
        reinterpret_cast<unsigned char*>(&s) + offsetof(PluginState, frameSpeed),
        reinterpret_cast<const unsigned char*>(&vehicle) + offsetof(VehicleState, speed),
        sizeof s.frameSpeed + sizeof s.frameTime);
}

// The panel's slots 0 to 3 and 8 to 11 lie in the state as two runs of fields in slot order.
constexpr int kPanelRunA = kPanelServiceStart - kPanelAtsPowered + 1;
constexpr int kPanelRunB = kPanelTraction - kPanelAtsUnpowered + 1;
constexpr std::size_t kPanelRunAField = offsetof(PluginState, panelAtsPowered);
constexpr std::size_t kPanelRunBField = offsetof(PluginState, panelAtsUnpowered);

// Where the field of a slot lies, in the run whose first slot's field lies at runField.
constexpr std::size_t SlotField(std::size_t runField, int runSlot, int slot) {
    return runField + (slot - runSlot) * sizeof(std::int32_t);
}
static_assert(offsetof(PluginState, panelOverspeed) ==
              SlotField(kPanelRunAField, kPanelAtsPowered, kPanelOverspeed));
static_assert(offsetof(PluginState, panelDark) ==
              SlotField(kPanelRunAField, kPanelAtsPowered, kPanelDarkA));
static_assert(offsetof(PluginState, panelServiceStart) ==
              SlotField(kPanelRunAField, kPanelAtsPowered, kPanelServiceStart));
static_assert(offsetof(PluginState, lowSpeedNotchLamp) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelLowSpeedNotch));
static_assert(offsetof(PluginState, sweepValue) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelSweep));
static_assert(offsetof(PluginState, panelTraction) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelTraction));

// The state holds every slot as this frame leaves it, so the panel is two copies of it; slots 4
// and 5, always dark, are written as such (a load less each for the 32-bit build, and one store for
// the 64-bit one), and the two never written are left out.
void WritePanel(const PluginState& s, std::int32_t* panel) {
    const auto* state = reinterpret_cast<const unsigned char*>(&s);
    __builtin_memcpy(panel + kPanelAtsPowered, state + kPanelRunAField,
                     kPanelRunA * sizeof(std::int32_t));
    panel[kPanelDarkB] = kDark;
    panel[kPanelDarkC] = kDark;
    __builtin_memcpy(panel + kPanelAtsUnpowered, state + kPanelRunBField,
                     kPanelRunB * sizeof(std::int32_t));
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
    for (int k = 0; k < kSoundSequenceCount; ++k) s.sequenceSlots[k].Set(kSoundContinue);
}

}  // namespace

HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    PluginState& s = pluginState;

    RecordFrame(vehicle, s);
    // The speed is only ever handled as its bits, so that no floating-point instruction sees it.
    const std::uint32_t speedKey = OrderKey(FloatBits(s.frameSpeed));

    SetFlagSlot(s.lowSpeedNotchLamp, Below(speedKey, s.lowSpeedLampBelow));
    s.overspeed = AtOrAbove(speedKey, s.overspeedFrom);  // no speed while the ATS is unpowered
    s.panelOverspeed = Flag(s.overspeed);

    // Power as it stands before the traction step, so traction reaches the train one frame after
    // it enables.
    HandleCommand command = s.commandBelowOverspeed;
    if (s.overspeed) command.brake = s.brakeAtOverspeed;

    StepSweep();
    StepTraction();
    StepTone();

    WritePanel(s, panel);
    WriteSound(s, sound);

    return command;
}

}  // namespace ats
