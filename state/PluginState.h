// All of the plug-in's state, in one record with one instance. Every field's load value is written
// in its declaration and the instance is constinit, so the state is right from the moment the DLL
// is mapped: no code sets it and no export has to run first.
//
// Initialize resets only speedLimit, atsPowered, serviceStartLamp and driverBrake, with the fields
// that follow them; everything else, the cab functions' state included, carries over into a
// restarted run. A field marked "follows" is worked out from others whenever they change, so that
// no frame has to.
//
// The rules that work those fields out belong to the cab functions and the supervision, each in its
// own header, which also checks at compile time that the load value written here is what its rule
// gives for the load values of the fields it follows.
#pragma once

#include <cstdint>
#include <limits>

#include "abi/HostRecords.h"
#include "state/Deadlines.h"
#include "state/Float32.h"
#include "state/OneShotSound.h"
#include "state/Slots.h"

namespace ats {

struct PluginState {
    // Vehicle and driver inputs.
    std::int32_t maxServiceNotch = 0;
    std::int32_t emergencyNotch = 0;
    std::int32_t driverPower = 0;
    KeysBelow lowSpeedLampBelow = kNoKeysBelow;  // follows driverPower (cab/LowSpeedLamp.h)
    std::int32_t driverBrake = 0;
    std::int32_t driverReverser = 0;
    bool doorsClosed = false;

    // The most recent frame; key operations that start a delay count from frameTime.
    float frameSpeed = 0.0f;
    std::int32_t frameTime = 0;

    // Supervision.
    std::int32_t speedLimit = 0;
    bool atsPowered = false;
    // follows speedLimit, atsPowered (supervision/BrakeSupervision.h): none while unpowered
    KeysAtOrAbove overspeedFrom = kNoKeysAtOrAbove;
    bool serviceStartLamp = false;
    bool overspeed = false;
    // The handle command of a frame below the overspeed threshold, whole, so that a frame copies
    // it in one move and replaces only the brake at overspeed. Its brake is driverBrake, or
    // emergencyNotch while unpowered, its power TractionPower (cab/TractionInterlock.h), its
    // reverser driverReverser; it follows them (the brake by DeriveSupervisedBrakes).
    HandleCommand commandBelowOverspeed = {0, kPowerOff, 0, kConstantSpeedContinue};
    // The brake at the threshold, the larger of driverBrake and maxServiceNotch: worked out with
    // the one below it.
    std::int32_t brakeAtOverspeed = 0;

    // Traction interlock.
    std::int32_t tractionSwitchOn = 0;
    std::int32_t tractionArmed = 0;
    std::int32_t tractionDeadline = 0;
    bool tractionEnabled = false;
    // follows tractionArmed, tractionDeadline, doorsClosed (DeriveTractionQuiet)
    std::int32_t tractionQuietUntil = kQuietForever;

    // Three-phase tone: its phase (cab/ThreePhaseTone.h), idle at load.
    std::int32_t toneState = 0;
    std::int32_t toneDeadline = 0;
    std::int32_t toneAttackStop = 0;  // when the attack stops, set with toneDeadline
    // follow toneState with toneDeadline and toneAttackStop (DeriveToneQuiet)
    std::int32_t toneQuietUntil = kQuietForever;
    std::int32_t toneStopQuietUntil = kQuietForever;

    // The smaller of tractionQuietUntil and toneQuietUntil (follows them): up to it neither
    // deadline is due, which the two steps find with one comparison between them.
    std::int32_t deadlinesQuietUntil = kQuietForever;

    // The sequence player's position, its first at load (cab/SequencePlayer.h), kept apart from
    // its commands so that all twenty-one one-shot commands lie together below and a frame resets
    // them as one run.
    std::int32_t sequenceIndex = 11;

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

    // Sequence player: the commands of its positions in order, one for each of its sound slots.
    OneShotSound sequenceSlots[kSoundSequenceCount] = {
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
    };

    // Sweep indicator (cab/SweepIndicator.h), off and at its first rate at load; its value is with
    // the panel below.
    std::int32_t sweepOn = 0;
    std::int32_t sweepRate = 1;
    std::int32_t sweepFalling = 0;
    // follow sweepOn, sweepRate, sweepFalling and sweepValue (DeriveSweep): the step a frame (0,
    // off), the frames to the next turn (an off sweep never turns), and those from one turn to the
    // next
    std::int32_t sweepStep = 0;
    std::int32_t sweepFramesToTurn = std::numeric_limits<std::int32_t>::max();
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

// Sets deadlinesQuietUntil from the two it follows.
constexpr void DeriveDeadlinesQuiet(PluginState& s) {
    s.deadlinesQuietUntil =
        s.tractionQuietUntil < s.toneQuietUntil ? s.tractionQuietUntil : s.toneQuietUntil;
}

// Whether a rule that works fields out leaves the load values as they are: that is, whether each
// field it sets loads with what it works out from the load values of the fields it follows.
constexpr bool KeepsLoadValues(void (*derive)(PluginState&)) {
    PluginState s{};
    derive(s);
    return s == PluginState{};
}
static_assert(KeepsLoadValues(DeriveDeadlinesQuiet));

}  // namespace ats
