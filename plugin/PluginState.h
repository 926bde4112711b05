// All of the plug-in's state, in one record with one instance. Every field's load value is written
// in its declaration and the instance is constinit, so the state is right from the moment the DLL
// is mapped: no code sets it and no export has to run first.
//
// Initialize resets only speedLimit (with its overspeedFrom), atsPowered, serviceStartLamp and
// driverBrake; everything else, the cab functions' state included, carries over into a restarted
// run.
#pragma once

#include <cstdint>

#include "plugin/Float32.h"
#include "plugin/HostRecords.h"
#include "plugin/Int32.h"
#include "plugin/OneShotSound.h"

namespace ats {

// The sequence player's positions, each with its own sound command.
inline constexpr std::int32_t kFirstSequencePosition = 11;
inline constexpr std::int32_t kLastSequencePosition = 25;
inline constexpr int kSequencePositionCount = kLastSequencePosition - kFirstSequencePosition + 1;

// The sweep's rate selector runs from 1 to 3.
inline constexpr std::int32_t kFirstSweepRate = 1;

// The sweep's step a frame at a rate, worked out once per rate so that no frame has to choose it.
constexpr std::int32_t SweepStepOf(std::int32_t rate) {
    switch (rate) {
        case 2:
            return 18;
        case 3:
            return 25;
        default:
            return 12;
    }
}

// Overspeed from the speed limit plus this margin, km/h.
inline constexpr std::int32_t kOverspeedMargin = 2;

// The overspeed speeds as a range of speed keys (plugin/Float32.h), worked out once per speed
// limit so that no frame has to convert the threshold.
constexpr KeysAtOrAbove OverspeedFrom(std::int32_t speedLimit) {
    return AtOrAboveRange(WrappingAdd(speedLimit, kOverspeedMargin));
}

struct PluginState {
    // Vehicle and driver inputs.
    std::int32_t maxServiceNotch = 0;
    std::int32_t emergencyNotch = 0;
    std::int32_t driverPower = 0;
    std::int32_t driverBrake = 0;
    std::int32_t driverReverser = 0;
    bool doorsClosed = false;

    // The most recent frame; key operations that start a delay count from frameTime.
    float frameSpeed = 0.0f;
    std::int32_t frameTime = 0;

    // Supervision.
    std::int32_t speedLimit = 0;
    KeysAtOrAbove overspeedFrom = OverspeedFrom(0);  // follows speedLimit
    bool atsPowered = false;
    bool serviceStartLamp = false;
    bool overspeed = false;
    std::int32_t lowSpeedNotchLamp = 0;

    // Traction interlock.
    std::int32_t tractionSwitchOn = 0;
    std::int32_t tractionArmed = 0;
    std::int32_t tractionDeadline = 0;
    bool tractionEnabled = false;
    // The six feature sound commands load as play-in-a-loop, not as continue: the first frame
    // after load sends that on each of their slots that nothing has set yet, as vehicle authors
    // are told to expect.
    OneShotSound soundTractionOff{kSoundLoop};
    OneShotSound soundTractionOn{kSoundLoop};
    OneShotSound soundTractionReady{kSoundLoop};

    // Three-phase tone: 0 idle, 1 attack, 2 sustain.
    std::int32_t toneState = 0;
    std::int32_t toneDeadline = 0;
    std::int32_t toneAttackStop = 0;  // when the attack stops, set with toneDeadline
    OneShotSound soundToneAttack{kSoundLoop};
    OneShotSound soundToneLoop{kSoundLoop};
    OneShotSound soundToneRelease{kSoundLoop};

    // Sequence player: the command of position p is sequenceSlots[p - kFirstSequencePosition].
    std::int32_t sequenceIndex = kFirstSequencePosition;
    OneShotSound sequenceSlots[kSequencePositionCount] = {
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
        OneShotSound{kSoundStop}, OneShotSound{kSoundStop}, OneShotSound{kSoundStop},
    };

    // Sweep indicator.
    std::int32_t sweepOn = 0;
    std::int32_t sweepRate = kFirstSweepRate;
    std::int32_t sweepStep = SweepStepOf(kFirstSweepRate);  // follows sweepRate
    std::int32_t sweepValue = 0;
    std::int32_t sweepFalling = 0;

    // Whole states compare field by field, which lets a check say that an event changed nothing.
    friend bool operator==(const PluginState&, const PluginState&) = default;
};

inline constinit PluginState pluginState{};

}  // namespace ats
