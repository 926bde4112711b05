// The chart's SVG as every lane writes it: the page's geometry, numbers as text, a lane's frame
// and label, a value's grid line, and a series as a path of held values and changes.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "host/outputs/chart/ColumnSeries.h"

namespace atshost::chart {

inline constexpr int kLeft = 210;  // the lane labels, then the tick labels
inline constexpr int kPad = 8;     // between a lane's edge and its first column, so no mark is cut
inline constexpr int kRight = 40;
inline constexpr int kLaneWidth = kColumns + 2 * kPad;
inline constexpr int kWidth = kLeft + kLaneWidth + kRight;
inline constexpr int kGap = 8;  // between lanes

// The x of a column's middle.
inline int X(int column) { return kLeft + kPad + column; }

// A number as SVG text: at most six significant digits.
std::string Number(double v);

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
double NiceStep(double span, int parts);

// A lane's background box from y, h high, with its label (and a second, smaller line) on the left.
void LaneFrame(std::FILE* o, int y, int h, const std::string& label, const std::string& sub);

// A grid line across the lanes at y, with its text left of the lane.
void Tick(std::FILE* o, double y, const std::string& text);

// A path that holds each value of s as a horizontal run and draws a change as a vertical stroke,
// the values from low to high spread over height pixels from top; it breaks over the columns
// `gap` names (a slot left unwritten) and ends at column `end`.
template <typename Gap>
std::string StepPath(const ColumnSeries& s, int end, double low, double high, int top, int height,
                     Gap gap) {
    auto y = [&](double v) {
        const double f = high > low ? (v - low) / (high - low) : 0.5;
        return Number(top + height - f * height);
    };
    double held = s.initial;
    std::string d;
    bool open = false;
    for (int c = 0; c < end; ++c) {
        if (gap(c)) {
            if (open) d += "H" + std::to_string(X(c));
            open = false;
            held = NAN;
            continue;
        }
        const bool changed = !std::isnan(s.lo[c]);
        if (!open && (changed || !std::isnan(held))) {
            d += "M" + std::to_string(X(c)) + " " + y(changed ? s.lo[c] : held);
            if (changed && std::isnan(held)) held = s.lo[c];
            open = true;
        }
        if (!changed || (s.lo[c] == held && s.hi[c] == held)) continue;
        d += "H" + std::to_string(X(c));
        d += "V" + y(s.lo[c] < held ? s.hi[c] : s.lo[c]);
        d += "V" + y(s.lo[c] < held ? s.lo[c] : s.hi[c]);
        d += "V" + y(s.last[c]);
        held = s.last[c];
    }
    if (open) d += "H" + std::to_string(X(end));
    return d;
}

// A path with no gaps.
inline bool NoGap(int) { return false; }

}  // namespace atshost::chart
