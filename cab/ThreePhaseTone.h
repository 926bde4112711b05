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

#include "abi/HostRecords.h"
#include "state/Deadlines.h"
#include "state/OneShotSounds.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

// The tone's phases, held in toneState.
inline constexpr std::int32_t kToneIdle = 0;
inline constexpr std::int32_t kToneAttack = 1;  // the key held, the loop not yet started
inline constexpr std::int32_t kToneSustain = 2;

inline constexpr std::int32_t kLoopDelay = 421;  // ms from the most recent frame before the press
inline constexpr std::int32_t kAttackOverlap = 100;  // ms the attack still sounds under the loop

// In the sustain, the attack's slot carries stop on every frame whose time has reached
// toneAttackStop: the tone holds that command on the slot while the frames' times stay there.
constexpr bool AttackStopHeld(const PluginState& s) {
    return s.sounds.idle[OneShotIndex(kSoundToneAttack)] == kSoundStop;
}

// StepTone starts the loop from toneDeadline on in the attack, and in the sustain stops the attack
// from toneAttackStop on, or takes the stop back on a frame whose time lies before it again (a
// clock set back). Up to then, or from then on, it has nothing to do.
constexpr std::int32_t ToneQuietFrom(std::int32_t toneState, std::int32_t toneAttackStop,
                                     bool attackStopHeld) {
    return toneState == kToneSustain && attackStopHeld ? toneAttackStop : kEarliestTime;
}
constexpr std::int32_t ToneQuietUntil(std::int32_t toneState, std::int32_t toneDeadline,
                                      std::int32_t toneAttackStop, bool attackStopHeld) {
    if (toneState == kToneAttack) return QuietBefore(toneDeadline);
    if (toneState == kToneSustain && !attackStopHeld) return QuietBefore(toneAttackStop);
    return kQuietForever;
}

// Sets the tone's quiet times from the fields they follow.
constexpr void DeriveToneQuiet(PluginState& s) {
    s.toneQuietFrom = ToneQuietFrom(s.toneState, s.toneAttackStop, AttackStopHeld(s));
    s.toneQuietUntil =
        ToneQuietUntil(s.toneState, s.toneDeadline, s.toneAttackStop, AttackStopHeld(s));
}

static_assert(PluginState{}.toneState == kToneIdle);
static_assert(KeepsLoadValues(DeriveToneQuiet));

// Press of key 10: start the tone when it is idle.
void PressTone();

// Release of key 10: end the tone when it sounds.
void ReleaseTone();

// Once per frame (none among the deadlines' quiet ones has anything to do): start the loop when
// its time has come, then stop the attack when its time has, or take the stop back when it no
// longer has.
void StepTone();

}  // namespace ats
