#include "cab/TractionInterlock.h"

#include "abi/HostRecords.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

void ToggleTraction() {
    PluginState& s = pluginState;
    if (s.tractionSwitchOn == 0) {
        s.tractionSwitchOn = 1;
        s.soundTractionOn.Set(kSoundPlayOnce);
        s.soundTractionOff.Set(kSoundStop);
        s.tractionArmed = 1;
        s.tractionDeadline = SaturatingAdd(s.frameTime, kTractionDelay);
    } else {
        s.tractionSwitchOn = 0;
        s.soundTractionOn.Set(kSoundStop);
        s.soundTractionOff.Set(kSoundPlayOnce);
        s.tractionEnabled = false;
        s.panelTraction = Flag(false);
        s.commandBelowOverspeed.power = TractionPower(false, s.driverPower);
        s.tractionArmed = 0;
    }
    DeriveTractionQuiet(s);
}

void StepTraction() {
    PluginState& s = pluginState;
    // Past the second the interlock is armed, the doors are closed and the deadline is reached;
    // the first, up to which neither this nor the tone's deadline is due, passes most frames by.
    if (s.frameTime <= s.deadlinesQuietUntil || s.frameTime <= s.tractionQuietUntil) return;
    s.tractionArmed = 0;
    DeriveTractionQuiet(s);
    s.tractionEnabled = true;
    s.panelTraction = Flag(true);
    s.commandBelowOverspeed.power = TractionPower(true, s.driverPower);
    s.soundTractionReady.Set(kSoundPlayOnce);
}

}  // namespace ats
