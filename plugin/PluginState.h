// All of the plug-in's state, in one record with one instance. Every field's load value is written
// in its declaration and the instance is constinit, so the state is right from the moment the DLL
// is mapped: no code sets it and no export has to run first.
//
// Initialize resets only speedLimit, atsPowered, serviceStartLamp and driverBrake, with the fields
// that follow them; everything else, the cab functions' state included, carries over into a
// restarted run. A field marked "follows" is worked out from others whenever they change, so that
// no frame has to.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "plugin/Float32.h"
#include "plugin/HostRecords.h"
#include "plugin/Int32.h"
#include "plugin/OneShotSound.h"
#include "plugin/Slots.h"

namespace ats {

// The sequence player's positions, each with its own sound command.
inline constexpr std::int32_t kFirstSequencePosition = 11;
inline constexpr std::int32_t kLastSequencePosition = 25;
inline constexpr int kSequencePositionCount = kLastSequencePosition - kFirstSequencePosition + 1;

// The sweep's step a frame at each rate, from rate 1 up; no other rate occurs.
inline constexpr std::int32_t kSweepSteps[] = {12, 18, 25};
inline constexpr std::int32_t kFirstSweepRate = 1;
inline constexpr std::int32_t kLastSweepRate = kFirstSweepRate + std::size(kSweepSteps) - 1;

// The sweep's step at a rate and in a direction (falling 0 or 1), signed so that a frame only adds
// it: worked out when the rate or the direction changes, never on a frame.
constexpr std::int32_t SweepStepOf(std::int32_t rate, std::int32_t falling) {
    const std::int32_t step = kSweepSteps[rate - kFirstSweepRate];
    return falling == 0 ? step : -step;
}

// The low-speed notch lamp lights at this power notch or above while the speed is below 40 km/h.
inline constexpr std::int32_t kLowSpeedLampFromNotch = 3;

// The speeds that light the lamp, as a range of speed keys (plugin/Float32.h) worked out whenever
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

// Overspeed from the speed limit plus this margin, km/h.
inline constexpr std::int32_t kOverspeedMargin = 2;

// The overspeed speeds as a range of speed keys (plugin/Float32.h), worked out at the start of a
// run so that no frame has to convert the threshold or test the ATS power: none while unpowered.
constexpr KeysAtOrAbove OverspeedFrom(std::int32_t speedLimit, bool atsPowered) {
    if (!atsPowered) return kNoKeysAtOrAbove;
    return AtOrAboveRange(WrappingAdd(speedLimit, kOverspeedMargin));
}

// The panel as the state shows it, slot by slot, so that a frame copies it in a few wide moves:
// the ATS power, its negation and the start lamp, which change only at Initialize, the overspeed
// and the low-speed lamp, which each frame decides, the sweep value and the traction lamp.
using PanelImage = std::array<std::int32_t, kPanelSlotsUsed>;

constexpr PanelImage PanelImageOf(bool atsPowered, bool overspeed, bool serviceStartLamp,
                                  std::int32_t lowSpeedNotchLamp, std::int32_t sweepValue,
                                  bool tractionEnabled) {
    PanelImage image{};  // every other slot dark, the two that are never written included
    image[kPanelAtsPowered] = Flag(atsPowered);
    image[kPanelOverspeed] = Flag(overspeed);
    image[kPanelServiceStart] = Flag(serviceStartLamp);
    image[kPanelAtsUnpowered] = Flag(!atsPowered);
    image[kPanelLowSpeedNotch] = lowSpeedNotchLamp;
    image[kPanelSweep] = sweepValue;
    image[kPanelTraction] = Flag(tractionEnabled);
    return image;
}

struct PluginState {
    // Vehicle and driver inputs.
    std::int32_t maxServiceNotch = 0;
    std::int32_t emergencyNotch = 0;
    std::int32_t driverPower = 0;
    KeysBelow lowSpeedLampBelow = LowSpeedLampBelow(0);  // follows driverPower
    std::int32_t driverBrake = 0;
    // The power the train obeys lies before the reverser, as in the handle command, so that a
    // frame copies both in one move.
    std::int32_t tractionPower = TractionPower(false, 0);  // follows tractionEnabled, driverPower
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
    std::int32_t lowSpeedNotchLamp = 0;
    // The brake a frame commands below and at the overspeed threshold, worked out by
    // DeriveSupervisedBrakes whenever the ATS power, the notches or the driver's brake change.
    std::int32_t brakeBelowOverspeed = 0;  // driverBrake, or emergencyNotch while unpowered
    std::int32_t brakeAtOverspeed = 0;     // the larger of driverBrake and maxServiceNotch

    // Traction interlock.
    std::int32_t tractionSwitchOn = 0;
    std::int32_t tractionArmed = 0;
    std::int32_t tractionDeadline = 0;
    bool tractionEnabled = false;

    // Three-phase tone: 0 idle, 1 attack, 2 sustain.
    std::int32_t toneState = 0;
    std::int32_t toneDeadline = 0;
    std::int32_t toneAttackStop = 0;  // when the attack stops, set with toneDeadline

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

    // Sweep indicator.
    std::int32_t sweepOn = 0;
    std::int32_t sweepRate = kFirstSweepRate;
    std::int32_t sweepValue = 0;
    std::int32_t sweepFalling = 0;
    std::int32_t sweepStep = SweepStepOf(kFirstSweepRate, 0);  // follows sweepRate, sweepFalling

    // follows atsPowered, overspeed, serviceStartLamp, lowSpeedNotchLamp, sweepValue,
    // tractionEnabled
    PanelImage panelImage = PanelImageOf(false, false, false, 0, 0, false);

    // Whole states compare field by field, which lets a check say that an event changed nothing.
    friend bool operator==(const PluginState&, const PluginState&) = default;
};

inline constinit PluginState pluginState{};

// Sets brakeBelowOverspeed and brakeAtOverspeed from the fields they follow. While the ATS is
// unpowered every frame commands the emergency notch (no speed counts as overspeed then); while it
// is powered, overspeed commands the highest service notch unless the driver asks for more: the
// supervision never weakens the driver's brake.
constexpr void DeriveSupervisedBrakes(PluginState& s) {
    s.brakeBelowOverspeed = s.atsPowered ? s.driverBrake : s.emergencyNotch;
    s.brakeAtOverspeed = s.driverBrake > s.maxServiceNotch ? s.driverBrake : s.maxServiceNotch;
}

// Sets the panel image's slots that follow the ATS power and the start lamp, the ones Initialize
// changes, one by one: no whole image has to be built on the stack.
constexpr void DeriveStartLamps(PluginState& s) {
    const PanelImage image = PanelImageOf(s.atsPowered, s.overspeed, s.serviceStartLamp,
                                          s.lowSpeedNotchLamp, s.sweepValue, s.tractionEnabled);
    for (const int slot : {kPanelAtsPowered, kPanelServiceStart, kPanelAtsUnpowered})
        s.panelImage[slot] = image[slot];
}

}  // namespace ats
