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
#include "state/OneShotSounds.h"
#include "state/Slots.h"

namespace ats {

// What a frame sends that depends on whether its speed has reached the overspeed threshold, laid
// out as the frame sends it: the handle command, and the panel's slots 0 to 3 (the ATS powered,
// overspeed, a slot never lit, the run started in the service brake position).
struct SpeedOutputs {
    HandleCommand command;
    std::int32_t panel[kPanelServiceStart - kPanelAtsPowered + 1];
    friend bool operator==(const SpeedOutputs&, const SpeedOutputs&) = default;
};

struct PluginState {
    // Vehicle and driver inputs.
    std::int32_t maxServiceNotch = 0;
    std::int32_t emergencyNotch = 0;
    std::int32_t driverPower = 0;
    KeysBelow lowSpeedLampBelow = kNoKeysBelow;  // follows driverPower (cab/LowSpeedLamp.h)
    std::int32_t driverBrake = 0;
    std::int32_t driverReverser = 0;
    bool doorsClosed = false;

    // The most recent frame, as the vehicle's record holds it (one FrameWord); key operations
    // that start a delay count from frameTime.
    float frameSpeed = 0.0f;
    std::int32_t frameTime = 0;

    // Supervision.
    std::int32_t speedLimit = 0;
    bool atsPowered = false;
    // follows speedLimit, atsPowered (supervision/BrakeSupervision.h): none while unpowered
    KeysAtOrAbove overspeedFrom = kNoKeysAtOrAbove;
    bool serviceStartLamp = false;
    // What a frame sends below the overspeed threshold and what one sends at it, each whole, so
    // that a frame copies one of the two. They follow the fields they are made of (the brakes by
    // DeriveSupervisedBrakes, the lamps by DeriveStartLamps, the power by SetCommandPower).
    SpeedOutputs belowOverspeed = {{0, kPowerOff, 0, kConstantSpeedContinue},
                                   {Flag(false), kDark, kDark, Flag(false)}};
    SpeedOutputs atOverspeed = {{0, kPowerOff, 0, kConstantSpeedContinue},
                                {Flag(false), kLit, kDark, Flag(false)}};

    // Traction interlock.
    std::int32_t tractionSwitchOn = 0;
    std::int32_t tractionArmed = 0;
    std::int32_t tractionDeadline = 0;
    // follows tractionArmed, tractionDeadline, doorsClosed (DeriveTractionQuiet)
    std::int32_t tractionQuietUntil = kQuietForever;

    // Three-phase tone: its phase (cab/ThreePhaseTone.h), idle at load.
    std::int32_t toneState = 0;
    std::int32_t toneDeadline = 0;
    std::int32_t toneAttackStop = 0;  // when the attack stops, set with toneDeadline
    // The frame times at which the tone's step has nothing to do: they follow toneState,
    // toneDeadline, toneAttackStop and whether the attack's stop is held (DeriveToneQuiet).
    std::int32_t toneQuietFrom = kEarliestTime;
    std::int32_t toneQuietUntil = kQuietForever;

    // The frames at which neither the interlock's nor the tone's deadline step has anything to do
    // (follows their quiet times), so that a frame among them passes both steps by with one test.
    // The frame that runs the steps works it out afresh; a call that changes the quiet times sets
    // it to none (RecheckDeadlines), so that the next frame runs the steps and works it out.
    QuietFrames deadlinesQuiet = kAlwaysQuiet;

    // The sequence player's position, its first at load (cab/SequencePlayer.h).
    std::int32_t sequenceIndex = 11;

    // Sweep indicator (cab/SweepIndicator.h), off and at its first rate at load; its value is with
    // the panel below.
    std::int32_t sweepOn = 0;
    std::int32_t sweepRate = 1;
    std::int32_t sweepFalling = 0;
    // follow sweepOn, sweepRate, sweepFalling and sweepValue (DeriveSweep): the step a frame (0,
    // off), the frames to the next turn (64 bits, which an off sweep, which never turns, cannot
    // count down in any run), and those from one turn to the next
    std::int32_t sweepStep = 0;
    std::int64_t sweepFramesToTurn = std::numeric_limits<std::int64_t>::max();
    std::int32_t sweepLegFrames = 0;

    // The panel's slots 8 to 11, laid out as the panel has them, so that a frame copies them in one
    // move (slots 0 to 3 are with the speed outputs above). A flag of the state has its panel
    // value here beside it (follows); the low-speed lamp and the sweep's value are held only here.
    std::int32_t panelAtsUnpowered = Flag(true);  // slot 8, follows atsPowered
    std::int32_t lowSpeedNotchLamp = kDark;       // slot 9, decided on every frame
    std::int32_t sweepValue = 0;                  // slot 10, the sweep indicator's value
    std::int32_t panelTraction = Flag(false);     // slot 11, traction enabled (TractionEnabled)

    // The one-shot sound commands of the traction interlock, the tone and the sequence player.
    OneShotSounds sounds;

    // Whole states compare field by field, which lets a check say that an event changed nothing.
    friend bool operator==(const PluginState&, const PluginState&) = default;
};

inline constinit PluginState pluginState{};

// Sets the power notch the train obeys in both speed outputs.
constexpr void SetCommandPower(PluginState& s, std::int32_t power) {
    s.belowOverspeed.command.power = power;
    s.atOverspeed.command.power = power;
}

// For a call that changes what the deadline steps depend on: the next frame runs both steps and
// works out again at which frames they have nothing to do.
constexpr void RecheckDeadlines(PluginState& s) { s.deadlinesQuiet.count = kNoFrameQuiet.count; }

// Whether a rule that works fields out leaves the load values as they are: that is, whether each
// field it sets loads with what it works out from the load values of the fields it follows.
constexpr bool KeepsLoadValues(void (*derive)(PluginState&)) {
    PluginState s{};
    derive(s);
    return s == PluginState{};
}

}  // namespace ats
