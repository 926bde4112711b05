#include "supervision/FrameCycle.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "state/Deadlines.h"
#include "state/Float32.h"
#include "state/OneShotSounds.h"
#include "state/PluginState.h"
#include "state/Slots.h"
#include "supervision/DeadlineSteps.h"

namespace ats {

namespace {

static_assert(kSoundFirstSequence + kSoundSequenceCount == kSoundSlotsUsed);

// The speed and the time lie side by side in the vehicle's record and in the state, so that a frame
// records both in one move, as one FrameWord: the speed's bits its low half, the time its high one.
static_assert(offsetof(VehicleState, time) == offsetof(VehicleState, speed) + sizeof(float));
static_assert(offsetof(PluginState, frameTime) ==
              offsetof(PluginState, frameSpeed) + sizeof(float));
static_assert(sizeof(float) + sizeof(std::int32_t) == sizeof(FrameWord));
static_assert(std::endian::native == std::endian::little, "the speed, first, is the low half");

FrameWord RecordFrame(const VehicleState& vehicle, PluginState& s) {
    FrameWord frame;
    __builtin_memcpy(
        &frame, reinterpret_cast<const unsigned char*>(&vehicle) + offsetof(VehicleState, speed),
        sizeof frame);
    __builtin_memcpy(reinterpret_cast<unsigned char*>(&s) + offsetof(PluginState, frameSpeed),
                     &frame, sizeof frame);
#if defined(__x86_64__)
    // Held in RAX, from which one instruction (cltd) gives the sign of the speed for its key and
    // leaves the word whole for the quiet frames' test; elsewhere the compiler spends a copy.
    asm("" : "+a"(frame));
#endif
    return frame;
}

constexpr std::uint32_t SpeedBits(FrameWord frame) { return static_cast<std::uint32_t>(frame); }

// The panel's slots 8 to 11 lie in the state as a run of fields in slot order.
constexpr int kPanelRunB = kPanelTraction - kPanelAtsUnpowered + 1;
constexpr std::size_t kPanelRunBField = offsetof(PluginState, panelAtsUnpowered);

// Where the field of a slot lies, in the run whose first slot's field lies at runField.
constexpr std::size_t SlotField(std::size_t runField, int runSlot, int slot) {
    return runField + (slot - runSlot) * sizeof(std::int32_t);
}
static_assert(offsetof(PluginState, lowSpeedNotchLamp) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelLowSpeedNotch));
static_assert(offsetof(PluginState, sweepValue) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelSweep));
static_assert(offsetof(PluginState, panelTraction) ==
              SlotField(kPanelRunBField, kPanelAtsUnpowered, kPanelTraction));
static_assert(kPanelAtsPowered == 0 && kPanelOverspeed == 1 && kPanelDarkA == 2,
              "SpeedOutputs' panel holds slots 0 to 3 in order");

// The panel after its slots 0 to 3: slots 4 and 5, always dark, written as such (a load less each
// for the 32-bit build, and one store for the 64-bit one), then slots 8 to 11 as the state holds
// them after this frame's steps, in one copy; the two never written are left out.
void WritePanel(const PluginState& s, std::int32_t* panel) {
    panel[kPanelDarkB] = kDark;
    panel[kPanelDarkC] = kDark;
    __builtin_memcpy(panel + kPanelAtsUnpowered,
                     reinterpret_cast<const unsigned char*>(&s) + kPanelRunBField,
                     kPanelRunB * sizeof(std::int32_t));
}

// Writes the panel's slots 0 to 3 of the speed outputs the frame chose and returns its command.
HandleCommand SendSpeedOutputs(const SpeedOutputs& outputs, std::int32_t* panel) {
    __builtin_memcpy(
        panel + kPanelAtsPowered,
        reinterpret_cast<const unsigned char*>(&outputs) + offsetof(SpeedOutputs, panel),
        sizeof outputs.panel);
    return outputs.command;
}

// The one-shot commands lie in the state as their slots do: the cab functions' six, then the
// sequence player's fifteen.
static_assert(OneShotIndex(kSoundToneRelease) == kCabSoundCount - 1 &&
              OneShotIndex(kSoundFirstSequence) == kCabSoundCount);

// Four slots as one value, which the 64-bit build moves in one instruction: a vector of four,
// brought down to the slots' own alignment and allowed to alias them, so that it may be stored
// over any four.
constexpr int kFourSlots = 4;
typedef std::int32_t FourAlignedSlots
    __attribute__((vector_size(kFourSlots * sizeof(std::int32_t))));
typedef FourAlignedSlots FourSlots __attribute__((aligned(alignof(std::int32_t)), may_alias));

// The cab functions' six slots from a run of their commands, as four and two, each part addressed
// from the array (a copy of all six addresses its second part through a register of its own).
constexpr int kCabRunHead = 4;
void CopyCabRun(std::int32_t* sound, const std::int32_t* run) {
    __builtin_memcpy(sound + kSoundTractionOff, run, kCabRunHead * sizeof(std::int32_t));
    __builtin_memcpy(sound + kSoundTractionOff + kCabRunHead, run + kCabRunHead,
                     (kCabSoundCount - kCabRunHead) * sizeof(std::int32_t));
}

// Sends the one-shot commands on the frame they are due, and otherwise what the slots carry with
// none: the cab functions' idle commands and continue. Each run of commands goes to its run of
// slots as one block copy, which the 64-bit build makes in wide moves.
void WriteSound(PluginState& s, std::int32_t* sound) {
    OneShotSounds& o = s.sounds;
    const bool due = --o.sendsIn == 0;
    sound[kSoundFixedLoopA] = kSoundLoop;
    sound[kSoundFixedLoopB] = kSoundLoop;
    if (due) {
        CopyCabRun(sound, o.commands);
        __builtin_memcpy(sound + kSoundFirstSequence, o.commands + kCabSoundCount,
                         kSoundSequenceCount * sizeof(std::int32_t));
        return;
    }
    CopyCabRun(sound, o.idle);
    // The sequence player's fifteen as four blocks of four continues, the last overlapping the one
    // before: in the 64-bit build one constant and four moves.
    constexpr FourSlots kContinues = {kSoundContinue, kSoundContinue, kSoundContinue,
                                      kSoundContinue};
    *reinterpret_cast<FourSlots*>(sound + kSoundFirstSequence) = kContinues;
    *reinterpret_cast<FourSlots*>(sound + kSoundFirstSequence + kFourSlots) = kContinues;
    *reinterpret_cast<FourSlots*>(sound + kSoundFirstSequence + 2 * kFourSlots) = kContinues;
    *reinterpret_cast<FourSlots*>(sound + kSoundLastSequence + 1 - kFourSlots) = kContinues;
}

}  // namespace

HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    PluginState& s = pluginState;

    const FrameWord frame = RecordFrame(vehicle, s);
    // The speed is only ever handled as its bits, so that no floating-point instruction sees it.
    const std::uint32_t speedKey = OrderKey(SpeedBits(frame));

    SetFlagSlot(s.lowSpeedNotchLamp, Below(speedKey, s.lowSpeedLampBelow));
    // No speed is overspeed while the ATS is unpowered. The command's power is as it stands
    // before the traction step, so traction reaches the train one frame after it enables; slots 0
    // to 3 depend on no step.
    HandleCommand command;
    if (AtOrAbove(speedKey, s.overspeedFrom)) [[unlikely]] {
        command = SendSpeedOutputs(s.atOverspeed, panel);
    } else {
        command = SendSpeedOutputs(s.belowOverspeed, panel);
    }

    StepSweep();
    // Both deadline steps, in their order; most frames lie where neither has anything to do.
    if (!Quiet(frame, s.deadlinesQuiet)) [[unlikely]] {
        // The steps take what they need from the state, the quiet frames are worked out from what
        // the steps leave there and the frame goes on from the state too (the compiler barriers),
        // so that no value lives on in a register across them: the frame then needs no register
        // that the 64-bit convention would have it save, and carries one copy of the working out.
        asm volatile("" ::: "memory");
        s.sounds.Open();
        StepTraction();
        StepTone();
        asm volatile("" ::: "memory");
        s.deadlinesQuiet = DeadlinesQuiet(s);
        asm volatile("" ::: "memory");
    }

    WritePanel(s, panel);
    WriteSound(s, sound);
    return command;
}

}  // namespace ats
