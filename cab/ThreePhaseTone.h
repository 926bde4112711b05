// The three-phase tone on key 10: the press plays the attack once, the sustain loop starts 421 ms
// after the most recent frame before the press, the attack is stopped 100 ms after that, and the
// release stops both and plays the release sound once.
//
// Both deadlines are sums that stay at the clock's largest time, 2147483647 ms, instead of wrapping
// to a negative time that every frame would already have reached. Near the top of the clock the
// loop start and the attack stop are therefore cut short to the first frame at 2147483647, and
// never come on a frame at an earlier time. The attack stop still never comes before the loop:
// a press after a frame at 2147483647 sends the attack's stop and the loop on the same frame, so
// the attack itself is never sent.
#pragma once

#include <cstdint>

#include "state/Deadlines.h"
#include "state/PluginState.h"

namespace ats {

// The tone's phases, held in toneState.
inline constexpr std::int32_t kToneIdle = 0;
inline constexpr std::int32_t kToneAttack = 1;  // the key held, the loop not yet started
inline constexpr std::int32_t kToneSustain = 2;

inline constexpr std::int32_t kLoopDelay = 421;  // ms from the most recent frame before the press
inline constexpr std::int32_t kAttackOverlap = 100;  // ms the attack still sounds under the loop

// StepTone starts the loop from toneDeadline on in the attack.
constexpr std::int32_t ToneQuietUntil(std::int32_t toneState, std::int32_t toneDeadline) {
    return toneState == kToneAttack ? QuietBefore(toneDeadline) : kQuietForever;
}

// StepTone stops the attack from toneAttackStop on in the sustain, again on every frame.
constexpr std::int32_t ToneStopQuietUntil(std::int32_t toneState, std::int32_t toneAttackStop) {
    return toneState == kToneSustain ? QuietBefore(toneAttackStop) : kQuietForever;
}

// Sets the tone's quiet times, with deadlinesQuietUntil, from the fields they follow.
constexpr void DeriveToneQuiet(PluginState& s) {
    s.toneQuietUntil = ToneQuietUntil(s.toneState, s.toneDeadline);
    s.toneStopQuietUntil = ToneStopQuietUntil(s.toneState, s.toneAttackStop);
    DeriveDeadlinesQuiet(s);
}

static_assert(PluginState{}.toneState == kToneIdle);
static_assert(KeepsLoadValues(DeriveToneQuiet));

// Press of key 10: start the tone when it is idle.
void PressTone();

// Release of key 10: end the tone when it sounds.
void ReleaseTone();

// Once per frame: start the loop when its time has come, then stop the attack when its time has.
void StepTone();

}  // namespace ats
