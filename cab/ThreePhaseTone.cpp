#include "cab/ThreePhaseTone.h"

#include <cstdint>

#include "plugin/Int32.h"
#include "plugin/PluginState.h"

namespace ats {

namespace {
constexpr std::int32_t kLoopDelay = 421;      // ms from the most recent frame before the press
constexpr std::int32_t kAttackOverlap = 100;  // ms the attack still sounds under the loop

void StopAttackWhenDue(PluginState& s) {
    if (s.toneAttackStop <= s.frameTime) s.soundToneAttack.Set(kSoundStop);
}
}  // namespace

void PressTone() {
    PluginState& s = pluginState;
    if (s.toneState == kToneIdle) {
        s.toneState = kToneAttack;
        s.toneDeadline = SaturatingAdd(s.frameTime, kLoopDelay);
        s.toneAttackStop = SaturatingAdd(s.toneDeadline, kAttackOverlap);
        s.soundToneAttack.Set(kSoundPlayOnce);
        DeriveToneQuiet(s);
    }
}

void ReleaseTone() {
    PluginState& s = pluginState;
    if (s.toneState > kToneIdle) {
        s.toneState = kToneIdle;
        s.soundToneAttack.Set(kSoundStop);
        s.soundToneLoop.Set(kSoundStop);
        s.soundToneRelease.Set(kSoundPlayOnce);
        DeriveToneQuiet(s);
    }
}

void StepTone() {
    PluginState& s = pluginState;
    if (s.frameTime <= s.toneQuietUntil) return;  // every frame of an idle tone, among others
    // Past it the tone sounds and its next step is due. A held tone spends nearly all its frames
    // in sustain past the attack's stop, where every frame sends the stop again.
    if (s.toneState == kToneSustain) [[likely]] {
        s.soundToneAttack.Set(kSoundStop);
        return;
    }
    s.toneState = kToneSustain;
    s.soundToneLoop.Set(kSoundLoop);
    DeriveToneQuiet(s);
    // A late first frame starts the loop and stops the attack at once.
    StopAttackWhenDue(s);
}

}  // namespace ats
