// All of the plug-in's state, in one record with one instance. Every field's load value is written
// in its declaration and the instance is constinit, so the state is right from the moment the DLL
// is mapped: no code sets it and no export has to run first.
//
// Initialize resets only speedLimit, atsPowered, serviceStartLamp and driverBrake, with the fields
// that follow them; everything else, the cab functions' state included, carries over into a
// restarted run. A field marked "follows" is worked out from others whenever they change, so that
// no frame has to.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>

#include "state/Float32.h"
#include "abi/HostRecords.h"
#include "state/Int32.h"
#include "state/OneShotSound.h"
#include "state/Slots.h"

namespace ats {

// The sequence player's positions, each with its own sound command.
inline constexpr std::int32_t kFirstSequencePosition = 11;
inline constexpr std::int32_t kLastSequencePosition = 25;
inline constexpr int kSequencePositionCount = kLastSequencePosition - kFirstSequencePosition + 1;

// The sweep's step a frame at each rate, from rate 1 up; no other rate occurs.
inline constexpr std::int32_t kSweepSteps[] = {12, 18, 25};
inline constexpr std::int32_t kFirstSweepRate = 1;
inline constexpr std::int32_t kLastSweepRate = kFirstSweepRate + std::size(kSweepSteps) - 1;

// The sweep turns on the first step that reaches the top or more rising, the bottom or less
// falling.
inline constexpr std::int32_t kSweepTopTurn = 400;
inline constexpr std::int32_t kSweepBottomTurn = 0;

// The sweep's step a frame, signed so that a frame only adds it: the rate's step in its direction
// (falling 0 or 1) while the sweep is on, and 0 while it is off, so that an off sweep stands
// without a test. Worked out when the switch, the rate or the direction changes, never on a frame.
constexpr std::int32_t SweepStepOf(std::int32_t on, std::int32_t rate, std::int32_t falling) {
    if (on != 1) return 0;
    const std::int32_t step = kSweepSteps[rate - kFirstSweepRate];
    return falling == 0 ? step : -step;
}

// An off sweep never turns: its count of frames starts at the largest and starts again if it ever
// runs out.
inline constexpr std::int32_t kSweepNeverTurns = std::numeric_limits<std::int32_t>::max();

// How many frames the sweep takes, stepping from value by step (not 0), up to the one whose step
// reaches or passes the limit it heads for. At least 1: a value already at or past that limit
// turns on the next step.
constexpr std::int32_t SweepFramesToTurn(std::int32_t value, std::int32_t step) {
    const std::int32_t distance = step > 0 ? kSweepTopTurn - value : value - kSweepBottomTurn;
    const std::int32_t magnitude = step > 0 ? step : -step;
    if (distance <= magnitude) return 1;
    return (distance + magnitude - 1) / magnitude;
}

// The low-speed notch lamp lights at this power notch or above while the speed is below 40 km/h.
inline constexpr std::int32_t kLowSpeedLampFromNotch = 3;

// The speeds that light the lamp, as a range of speed keys (state/Float32.h) worked out whenever
// the driver's notch changes, so that a frame makes one comparison: those below 40 km/h from
// kLowSpeedLampFromNotch up, and none below that.
constexpr KeysBelow LowSpeedLampBelow(std::int32_t driverPower) {
    return driverPower >= kLowSpeedLampFromNotch ? BelowRange(40) : kNoKeysBelow;
}

// The power notch the train obeys: the driver's while traction is enabled, else off. Worked out
// whenever either changes; a frame takes it before its traction step, so traction reaches the
// train one frame after it enables.
constexpr std::int32_t TractionPower(bool tractionEnabled, std::int32_t driverPower) {
    return tractionEnabled ? driverPower : kPowerOff;
}

// The last frame time at which a deadline step has nothing to do, so that a frame up to it passes
// the step by with one comparison and a later one finds the step due without testing the time
// again. A step with nothing pending is quiet for ever, since no time lies past the largest.
inline constexpr std::int32_t kQuietForever = std::numeric_limits<std::int32_t>::max();

// Quiet up to the time before a deadline. Every deadline is a saturating sum of a positive delay,
// so the earliest time, which has none before it, is never one.
constexpr std::int32_t QuietBefore(std::int32_t deadline) { return SaturatingAdd(deadline, -1); }

// StepTraction completes the interlock from the deadline on while it is armed and the doors are
// closed.
constexpr std::int32_t TractionQuietUntil(std::int32_t tractionArmed, std::int32_t tractionDeadline,
                                          bool doorsClosed) {
    return tractionArmed == 1 && doorsClosed ? QuietBefore(tractionDeadline) : kQuietForever;
}

// The three-phase tone's phases.
inline constexpr std::int32_t kToneIdle = 0;
inline constexpr std::int32_t kToneAttack = 1;  // the key held, the loop not yet started
inline constexpr std::int32_t kToneSustain = 2;

// StepTone starts the loop from toneDeadline on in the attack.
constexpr std::int32_t ToneQuietUntil(std::int32_t toneState, std::int32_t toneDeadline) {
    return toneState == kToneAttack ? QuietBefore(toneDeadline) : kQuietForever;
}

// StepTone stops the attack from toneAttackStop on in the sustain, again on every frame.
constexpr std::int32_t ToneStopQuietUntil(std::int32_t toneState, std::int32_t toneAttackStop) {
    return toneState == kToneSustain ? QuietBefore(toneAttackStop) : kQuietForever;
}

// Overspeed from the speed limit plus this margin, km/h.
inline constexpr std::int32_t kOverspeedMargin = 2;

// The overspeed speeds as a range of speed keys (state/Float32.h), worked out at the start of a
// run so that no frame has to convert the threshold or test the ATS power: none while unpowered.
constexpr KeysAtOrAbove OverspeedFrom(std::int32_t speedLimit, bool atsPowered) {
    if (!atsPowered) return kNoKeysAtOrAbove;
    return AtOrAboveRange(WrappingAdd(speedLimit, kOverspeedMargin));
}

struct PluginState {
    // Vehicle and driver inputs.
    std::int32_t maxServiceNotch = 0;
    std::int32_t emergencyNotch = 0;
    std::int32_t driverPower = 0;
    KeysBelow lowSpeedLampBelow = LowSpeedLampBelow(0);  // follows driverPower
    std::int32_t driverBrake = 0;
    std::int32_t driverReverser = 0;
    bool doorsClosed = false;

    // The most recent frame; key operations that start a delay count from frameTime.
    float frameSpeed = 0.0f;
    std::int32_t frameTime = 0;

    // Supervision.
    std::int32_t speedLimit = 0;
    bool atsPowered = false;
    KeysAtOrAbove overspeedFrom = OverspeedFrom(0, false);  // follows speedLimit, atsPowered
    bool serviceStartLamp = false;
    bool overspeed = false;
    // The handle command of a frame below the overspeed threshold, whole, so that a frame copies
    // it in one move and replaces only the brake at overspeed. Its brake is driverBrake, or
    // emergencyNotch while unpowered, its power TractionPower, its reverser driverReverser; it
    // follows them (the brake by DeriveSupervisedBrakes).
    HandleCommand commandBelowOverspeed = {0, TractionPower(false, 0), 0, kConstantSpeedContinue};
    // The brake at the threshold, the larger of driverBrake and maxServiceNotch: worked out with
    // the one below it.
    std::int32_t brakeAtOverspeed = 0;

    // Traction interlock.
    std::int32_t tractionSwitchOn = 0;
    std::int32_t tractionArmed = 0;
    std::int32_t tractionDeadline = 0;
    bool tractionEnabled = false;
    // follows tractionArmed, tractionDeadline, doorsClosed (DeriveTractionQuiet)
    std::int32_t tractionQuietUntil = TractionQuietUntil(0, 0, false);

    // Three-phase tone: kToneIdle, kToneAttack or kToneSustain.
    std::int32_t toneState = 0;
    std::int32_t toneDeadline = 0;
    std::int32_t toneAttackStop = 0;  // when the attack stops, set with toneDeadline
    // follow toneState with toneDeadline and toneAttackStop (DeriveToneQuiet)
    std::int32_t toneQuietUntil = ToneQuietUntil(kToneIdle, 0);
    std::int32_t toneStopQuietUntil = ToneStopQuietUntil(kToneIdle, 0);

    // The smaller of tractionQuietUntil and toneQuietUntil (follows them): up to it neither
    // deadline is due, which the two steps find with one comparison between them.
    std::int32_t deadlinesQuietUntil = kQuietForever;

    // The sequence player's position, kept apart from its commands so that all twenty-one
    // one-shot commands lie together below and a frame resets them as one run.
    std::int32_t sequenceIndex = kFirstSequencePosition;

    // The one-shot sound commands lie in the order of the sound slots that carry them, so that the
    // frame sends and resets each run of slots as one straight copy. The six of the traction
    // interlock and the tone load as play-in-a-loop, not as continue: the first frame after load
    // sends that on each of their slots that nothing has set yet, as vehicle authors are told to
    // expect.
    OneShotSound soundTractionOff{kSoundLoop};
    OneShotSound soundTractionOn{kSoundLoop};
    OneShotSound soundTractionReady{kSoundLoop};
    OneShotSound soundToneAttack{kSoundLoop};
    OneShotSound soundToneLoop{kSoundLoop};
    OneShotSound soundToneRelease{kSoundLoop};

    // Sequence player: the command of position p is sequenceSlots[p - kFirstSequencePosition].
    OneShotSound sequenceSlots[kSequencePositionCount] = {
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
    };

    // Sweep indicator; its value is with the panel below.
    std::int32_t sweepOn = 0;
    std::int32_t sweepRate = kFirstSweepRate;
    std::int32_t sweepFalling = 0;
    // follow sweepOn, sweepRate, sweepFalling and sweepValue (DeriveSweep): the step a frame,
    // the frames to the next turn, and those from one turn to the next
    std::int32_t sweepStep = SweepStepOf(0, kFirstSweepRate, 0);
    std::int32_t sweepFramesToTurn = kSweepNeverTurns;
    std::int32_t sweepLegFrames = 0;

    // The panel's slots 0 to 3 and 8 to 11, each run laid out as the panel has it, so that a frame
    // copies it in one move. A flag of the state has its panel value here beside it (follows);
    // the low-speed lamp and the sweep's value are held only here.
    std::int32_t panelAtsPowered = Flag(false);    // slot 0, follows atsPowered
    std::int32_t panelOverspeed = Flag(false);     // slot 1, follows overspeed
    std::int32_t panelDark = kDark;                // slot 2, never lit
    std::int32_t panelServiceStart = Flag(false);  // slot 3, follows serviceStartLamp
    std::int32_t panelAtsUnpowered = Flag(true);   // slot 8, follows atsPowered
    std::int32_t lowSpeedNotchLamp = kDark;        // slot 9, decided on every frame
    std::int32_t sweepValue = 0;                   // slot 10, the sweep indicator's value
    std::int32_t panelTraction = Flag(false);      // slot 11, follows tractionEnabled

    // Whole states compare field by field, which lets a check say that an event changed nothing.
    friend bool operator==(const PluginState&, const PluginState&) = default;
};

inline constinit PluginState pluginState{};

// Sets the brake below the overspeed threshold and brakeAtOverspeed from the fields they follow.
// While the ATS is unpowered every frame commands the emergency notch (no speed counts as overspeed
// then); while it is powered, overspeed commands the highest service notch unless the driver asks
// for more: the supervision never weakens the driver's brake.
constexpr void DeriveSupervisedBrakes(PluginState& s) {
    s.commandBelowOverspeed.brake = s.atsPowered ? s.driverBrake : s.emergencyNotch;
    s.brakeAtOverspeed = s.driverBrake > s.maxServiceNotch ? s.driverBrake : s.maxServiceNotch;
}

// Sets deadlinesQuietUntil from the two it follows.
constexpr void DeriveDeadlinesQuiet(PluginState& s) {
    s.deadlinesQuietUntil =
        s.tractionQuietUntil < s.toneQuietUntil ? s.tractionQuietUntil : s.toneQuietUntil;
}

// Sets tractionQuietUntil, with deadlinesQuietUntil, from the fields it follows.
constexpr void DeriveTractionQuiet(PluginState& s) {
    s.tractionQuietUntil = TractionQuietUntil(s.tractionArmed, s.tractionDeadline, s.doorsClosed);
    DeriveDeadlinesQuiet(s);
}

// Sets the tone's quiet times, with deadlinesQuietUntil, from the fields they follow.
constexpr void DeriveToneQuiet(PluginState& s) {
    s.toneQuietUntil = ToneQuietUntil(s.toneState, s.toneDeadline);
    s.toneStopQuietUntil = ToneStopQuietUntil(s.toneState, s.toneAttackStop);
    DeriveDeadlinesQuiet(s);
}

// Sets the sweep's step and its counts of frames from the fields they follow. From its first turn
// on, a running sweep swings between two turning values that only a change of rate moves (each
// step keeps the value's remainder by the step), so every leg from one turn to the next takes the
// same count of frames, worked out here; a turn only takes it up again. Out of line, so that the
// two key operations share one copy of its divisions.
[[gnu::noinline]] constexpr void DeriveSweep(PluginState& s) {
    s.sweepStep = SweepStepOf(s.sweepOn, s.sweepRate, s.sweepFalling);
    if (s.sweepStep == 0) {
        s.sweepFramesToTurn = kSweepNeverTurns;
        return;
    }
    s.sweepFramesToTurn = SweepFramesToTurn(s.sweepValue, s.sweepStep);
    const std::int32_t turn = s.sweepValue + s.sweepFramesToTurn * s.sweepStep;
    s.sweepLegFrames = SweepFramesToTurn(turn, -s.sweepStep);
}

// Sets the panel's slots that follow the ATS power and the start lamp, the ones Initialize
// changes.
constexpr void DeriveStartLamps(PluginState& s) {
    s.panelAtsPowered = Flag(s.atsPowered);
    s.panelServiceStart = Flag(s.serviceStartLamp);
    s.panelAtsUnpowered = Flag(!s.atsPowered);
}

}  // namespace ats
