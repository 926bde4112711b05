#include "cab/ThreePhaseTone.h"

#include "abi/HostRecords.h"
#include "state/Int32.h"
#include "state/PluginState.h"

namespace ats {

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
    // The first comparison is the one StepTraction has just made: a frame at which neither
    // deadline is due passes both steps by with it.
    if (s.frameTime > s.deadlinesQuietUntil && s.frameTime > s.toneQuietUntil) {
        s.toneState = kToneSustain;
        s.soundToneLoop.Set(kSoundLoop);
        DeriveToneQuiet(s);
        // A late first frame of the sustain stops the attack at once.
        if (s.frameTime > s.toneStopQuietUntil) s.soundToneAttack.Set(kSoundStop);
        return;
    }
    // Past it the tone is sustained and the attack's stop due, on every frame: a held tone spends
    // nearly all its frames here.
    if (s.frameTime > s.toneStopQuietUntil) [[likely]]
        s.soundToneAttack.Set(kSoundStop);
}

}  // namespace ats
