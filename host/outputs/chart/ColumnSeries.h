// What the chart records of a run, per pixel column of its plot: each series' lowest, highest and
// last value in the column (with the sound commands seen and whether a non-finite value came),
// and per column the frames played, the host's calls and the expectations. Its size does not grow
// with the run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/scenario/Scenario.h"

namespace atshost::chart {

inline constexpr int kColumns = 800;  // one bucket per pixel of the plot

// The sound commands seen in a column, as bits.
enum Mark : std::uint8_t { kMarkStop = 1, kMarkLoop = 2, kMarkOnce = 4, kMarkOther = 8 };
// The kinds of host call made in a column, as bits.
enum CallKind : std::uint8_t { kCallKey = 1, kCallDoor = 2, kCallOther = 4 };

struct ColumnSeries {
    std::vector<double> lo = std::vector<double>(kColumns, NAN);
    std::vector<double> hi = std::vector<double>(kColumns, NAN);
    std::vector<double> last = std::vector<double>(kColumns, NAN);
    std::vector<std::uint8_t> marks = std::vector<std::uint8_t>(kColumns, 0);
    std::vector<bool> nonFinite = std::vector<bool>(kColumns, false);
    double initial = NAN;  // the value before the first change; NaN for none
    bool lampOnly = true;

    void Add(int column, double v) {
        if (!std::isfinite(v)) {
            nonFinite[column] = true;
            return;
        }
        if (std::isnan(lo[column]) || v < lo[column]) lo[column] = v;
        if (std::isnan(hi[column]) || v > hi[column]) hi[column] = v;
        last[column] = v;
        if (v != 0 && v != 1) lampOnly = false;
    }

    // The range of values shown over the run, the value held into each column included.
    bool Range(double& low, double& high) const {
        low = high = initial;
        bool any = !std::isnan(initial);
        for (int c = 0; c < kColumns; ++c) {
            if (std::isnan(lo[c])) continue;
            low = any ? std::min(low, lo[c]) : lo[c];
            high = any ? std::max(high, hi[c]) : hi[c];
            any = true;
        }
        return any;
    }
};

// What happened per column besides the series: frames played, host calls, expectations.
struct ColumnEvents {
    std::vector<bool> frames = std::vector<bool>(kColumns, false);
    std::vector<std::uint8_t> calls = std::vector<std::uint8_t>(kColumns, 0);
    std::vector<std::string> firstCall = std::vector<std::string>(kColumns);
    std::vector<bool> held = std::vector<bool>(kColumns, false);
    std::vector<int> failedLine = std::vector<int>(kColumns, 0);  // first failed line, or 0
    // Per slot, the columns in which the plug-in wrote it (only with unwritten slots marked).
    std::vector<std::vector<bool>> written;
};

// The whole recording as the drawing reads it.
struct Recorded {
    const Scenario& scenario;
    bool markUnwritten;
    const ColumnSeries& speed;
    const ColumnSeries &brake, &power, &reverser;                    // commanded
    const ColumnSeries &driverBrake, &driverPower, &driverReverser;  // as the host set them
    const std::vector<std::unique_ptr<ColumnSeries>>& slots;  // null where a slot never changed
    const std::vector<std::int32_t>& firstSound;              // the sound array after frame 1
    const ColumnEvents& columns;
    std::int32_t emergencyNotch;  // from the vehicle statement; -1 without one
};

}  // namespace atshost::chart
