#include "cab/SweepIndicator.h"

#include <cstdint>

#include "plugin/PluginState.h"

namespace ats {

namespace {

constexpr std::int32_t kTopTurn = 400;
constexpr std::int32_t kBottomTurn = 0;

}  // namespace

void ToggleSweep() { pluginState.sweepOn = pluginState.sweepOn == 0 ? 1 : 0; }

void CycleSweepRate() {
    PluginState& s = pluginState;
    s.sweepRate = s.sweepRate >= kLastSweepRate ? kFirstSweepRate : s.sweepRate + 1;
    s.sweepStep = SweepStepOf(s.sweepRate, s.sweepFalling);
}

void StepSweep() {
    PluginState& s = pluginState;
    if (s.sweepOn != 1) return;
    // The direction is read once, in the step's sign: a turn takes effect from the next frame.
    s.sweepValue += s.sweepStep;
    if (s.sweepValue > kBottomTurn && s.sweepValue < kTopTurn) return;
    // At or past a limit the sweep heads back. A value below the bottom while rising, or above
    // the top while falling (after a change of rate), keeps its direction, as it must.
    const std::int32_t falling = s.sweepValue >= kTopTurn ? 1 : 0;
    if (falling == s.sweepFalling) return;
    s.sweepFalling = falling;
    // Looked up rather than negated, which lets every frame add the step straight from memory.
    s.sweepStep = SweepStepOf(s.sweepRate, falling);
}

}  // namespace ats
