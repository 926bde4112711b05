#include "cab/SweepIndicator.h"

#include "state/PluginState.h"

namespace ats {

void ToggleSweep() {
    PluginState& s = pluginState;
    s.sweepOn = s.sweepOn == 0 ? 1 : 0;
    DeriveSweep(s);
}

void CycleSweepRate() {
    PluginState& s = pluginState;
    s.sweepRate = s.sweepRate >= kLastSweepRate ? kFirstSweepRate : s.sweepRate + 1;
    DeriveSweep(s);
}

void StepSweep() {
    PluginState& s = pluginState;
    // Off, the step is 0: the value stands. The direction is read once, in the step's sign: a turn
    // takes effect from the next frame. About one frame in twenty of a running sweep turns.
    s.sweepValue += s.sweepStep;
    if (--s.sweepFramesToTurn != 0) [[likely]]
        return;
    // This step reached or passed the limit the sweep headed for: it heads back. A value below
    // the bottom while rising, or above the top while falling (after a change of rate), kept its
    // direction, as the count only runs out at the limit ahead.
    s.sweepFalling ^= 1;
    s.sweepStep = -s.sweepStep;
    s.sweepFramesToTurn = s.sweepLegFrames;
}

}  // namespace ats
