// The sweep indicator on panel slot 10: while switched on (key 7) the value ramps from 0 to about
// 400 and back by 12, 18 or 25 a frame (key 8 selects), turning on the first step that reaches 400
// or more, or 0 or less. Nothing clamps it, so it always lies between -24 and 424. It counts
// frames, not time: its speed follows the host's frame rate.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>

#include "state/PluginState.h"

namespace ats {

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

// An off sweep never turns: its count of frames starts at the largest, which no run counts down.
inline constexpr std::int64_t kSweepNeverTurns = std::numeric_limits<std::int64_t>::max();

// How many frames the sweep takes, stepping from value by step (not 0), up to the one whose step
// reaches or passes the limit it heads for. At least 1: a value already at or past that limit
// turns on the next step.
constexpr std::int32_t SweepFramesToTurn(std::int32_t value, std::int32_t step) {
    const std::int32_t distance = step > 0 ? kSweepTopTurn - value : value - kSweepBottomTurn;
    const std::int32_t magnitude = step > 0 ? step : -step;
    if (distance <= magnitude) return 1;
    return (distance + magnitude - 1) / magnitude;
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
    // The frames to the next turn, then those of the leg back from it: one loop, so that the DLL
    // carries one copy of the division.
    std::int32_t value = s.sweepValue;
    std::int32_t step = s.sweepStep;
#pragma GCC unroll 1
    for (int leg = 0; leg < 2; ++leg) {
        const std::int32_t frames = SweepFramesToTurn(value, step);
        if (leg == 1) {
            s.sweepLegFrames = frames;
        } else {
            s.sweepFramesToTurn = frames;
        }
        value += frames * step;
        step = -step;
    }
}

static_assert(PluginState{}.sweepRate == kFirstSweepRate);
static_assert(KeepsLoadValues(DeriveSweep));

// Press of key 7: switch the sweep on or off; value, direction and rate stay.
void ToggleSweep();

// Press of key 8: select the next rate, 1 to 2 to 3 to 1, on or off.
void CycleSweepRate();

// Once per frame: while on, take one step and turn at a limit.
void StepSweep();

}  // namespace ats
