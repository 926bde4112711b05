#include "cab/SweepIndicator.h"

#include <cstdint>

#include "plugin/PluginState.h"

namespace ats {

namespace {

constexpr std::int32_t kLastSweepRate = 3;
constexpr std::int32_t kTopTurn = 400;
constexpr std::int32_t kBottomTurn = 0;

}  // namespace

void ToggleSweep() { pluginState.sweepOn = pluginState.sweepOn == 0 ? 1 : 0; }

void CycleSweepRate() {
    PluginState& s = pluginState;
    s.sweepRate = s.sweepRate >= kLastSweepRate ? kFirstSweepRate : s.sweepRate + 1;
    s.sweepStep = SweepStepOf(s.sweepRate);
}

void StepSweep() {
    PluginState& s = pluginState;
    if (s.sweepOn != 1) return;
    const std::int32_t step = s.sweepStep;
    // The direction is read once: a turn takes effect from the next frame.
    if (s.sweepFalling == 0) {
        s.sweepValue += step;
        if (s.sweepValue >= kTopTurn) s.sweepFalling = 1;
    } else {
        s.sweepValue -= step;
        if (s.sweepValue <= kBottomTurn) s.sweepFalling = 0;
    }
}

}  // namespace ats
