#include "cab/ThreePhaseTone.h"

#include "abi/HostRecords.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

namespace {

// Sets the tone's quiet times for a key operation that has just set its phase, as DeriveToneQuiet
// works them out (for both phases, quiet up to until), and has the next frame work out the
// deadlines' quiet frames. Out of line, entered as the caller's last call, so that both share it.
[[gnu::noinline]] void ToneQuietUntil(std::int32_t until) {
    pluginState.toneQuietFrom = kEarliestTime;
    pluginState.toneQuietUntil = until;
    RecheckDeadlines(pluginState);
}

}  // namespace

void PressTone() {
    PluginState& s = pluginState;
    if (s.toneState == kToneIdle) {
        s.toneState = kToneAttack;
        s.toneDeadline = SaturatingAdd(s.frameTime, kLoopDelay);
        s.toneAttackStop = SaturatingAdd(s.toneDeadline, kAttackOverlap);
        s.sounds.Set(kSoundToneAttack, kSoundPlayOnce);
        ToneQuietUntil(QuietBefore(s.toneDeadline));
    }
}

void ReleaseTone() {
    PluginState& s = pluginState;
    if (s.toneState > kToneIdle) {
        s.toneState = kToneIdle;
        s.sounds.Hold(kSoundToneAttack, kSoundContinue);
        s.sounds.Set(kSoundToneAttack, kSoundStop);
        s.sounds.Set(kSoundToneLoop, kSoundStop);
        s.sounds.Set(kSoundToneRelease, kSoundPlayOnce);
        ToneQuietUntil(kQuietForever);
    }
}

void StepTone() {
    PluginState& s = pluginState;
    // Outside its quiet times the tone has something to do.
    if (s.frameTime >= s.toneQuietFrom && s.frameTime <= s.toneQuietUntil) return;
    // In the attack, the loop's start has come.
    if (s.toneState == kToneAttack) {
        s.toneState = kToneSustain;
        s.sounds.Set(kSoundToneLoop, kSoundLoop);
    }
    // In the sustain (since this frame, perhaps: a late one stops the attack at once), the attack's
    // stop has come, or the frame's time lies before it again. Each sets the tone's quiet times as
    // DeriveToneQuiet would.
    if (s.frameTime >= s.toneAttackStop) {
        s.sounds.Hold(kSoundToneAttack, kSoundStop);
        s.toneQuietFrom = s.toneAttackStop;
        s.toneQuietUntil = kQuietForever;
        return;
    }
    if (AttackStopHeld(s)) s.sounds.Hold(kSoundToneAttack, kSoundContinue);
    s.toneQuietFrom = kEarliestTime;
    s.toneQuietUntil = QuietBefore(s.toneAttackStop);
}

}  // namespace ats
