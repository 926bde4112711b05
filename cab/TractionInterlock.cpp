/*
 * Key 9 either arms a delay or withdraws traction on the spot, and the frame step later completes
 * a delay that is armed. The two meet in tractionQuietUntil, worked out again after each toggle,
 * so the frame step makes one time comparison instead of testing the arming, the doors and the
 * deadline.
 */
#include "cab/TractionInterlock.h"

#include "abi/HostRecords.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

[[gnu::noinline]] void TractionQuietChanged() {
    DeriveTractionQuiet(pluginState);
    RecheckDeadlines(pluginState);
}

void ToggleTraction() {
    PluginState& s = pluginState;
    if (s.tractionSwitchOn == 0) {
        s.tractionSwitchOn = 1;
        s.sounds.Set(kSoundTractionOn, kSoundPlayOnce);
        s.sounds.Set(kSoundTractionOff, kSoundStop);
        s.tractionArmed = 1;
        s.tractionDeadline = SaturatingAdd(s.frameTime, kTractionDelay);
    } else {
        s.tractionSwitchOn = 0;
        s.sounds.Set(kSoundTractionOn, kSoundStop);
        s.sounds.Set(kSoundTractionOff, kSoundPlayOnce);
        s.panelTraction = Flag(false);
        SetCommandPower(s, TractionPower(false, s.driverPower));
        s.tractionArmed = 0;
    }
    // Comes after both branches, since the quiet time follows the tractionArmed and
    // tractionDeadline they set.
    TractionQuietChanged();
}

void StepTraction() {
    PluginState& s = pluginState;
    if (s.frameTime <= s.tractionQuietUntil) return;
    s.tractionArmed = 0;
    s.tractionQuietUntil = kQuietForever;  // as DeriveTractionQuiet would set it
    s.panelTraction = Flag(true);
    SetCommandPower(s, TractionPower(true, s.driverPower));
    s.sounds.Set(kSoundTractionReady, kSoundPlayOnce);
}

}  // namespace ats
