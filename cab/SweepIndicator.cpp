#include "cab/SweepIndicator.h"

#include <cstdint>

#include "plugin/PluginState.h"

namespace ats {

namespace {

constexpr std::int32_t kLastSweepRate = 3;
constexpr std::int32_t kTopTurn = 400;
constexpr std::int32_t kBottomTurn = 0;

// The step of each rate, looked up rather than chosen by branches. The rate only ever runs from 1
// to 3; indexing by its low two bits keeps the read inside the table whatever the field holds.
constexpr std::int32_t kRateIndexMask = 3;
constexpr std::int32_t kStepOfRate[kRateIndexMask + 1] = {12, 12, 18, 25};

constexpr std::int32_t StepOfRate(std::int32_t rate) { return kStepOfRate[rate & kRateIndexMask]; }

}  // namespace

void ToggleSweep() { pluginState.sweepOn = pluginState.sweepOn == 0 ? 1 : 0; }

void CycleSweepRate() {
    PluginState& s = pluginState;
    s.sweepRate = s.sweepRate >= kLastSweepRate ? kFirstSweepRate : s.sweepRate + 1;
}

void StepSweep() {
    PluginState& s = pluginState;
    if (s.sweepOn != 1) return;
    const std::int32_t step = StepOfRate(s.sweepRate);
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
