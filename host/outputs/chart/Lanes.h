// The chart's lanes, top to bottom, each drawn by its own function from the recording: written at
// y, each returns the y below it (its gap included where one follows). Their heights are known
// before the first is written, as the SVG's size comes first.
#pragma once

#include <cstdio>

#include "host/outputs/chart/ColumnSeries.h"

namespace atshost::chart {

// What every lane draws with: the file, the recording, and the columns the run reaches (all of
// them, or the first alone for a run with no length to spread over).
struct LaneCanvas {
    std::FILE* out;
    const Recorded& r;
    int end;
};

// The marks and lines used, with what each means, in rows across the top from y.
void DrawLegend(std::FILE* o, int y, bool markUnwritten);

inline constexpr int kSpeedHeight = 150;
int DrawSpeedLane(const LaneCanvas& c, int y);

// The highest notch a handle lane shows: commanded, by the driver, or the emergency brake.
double NotchTop(const ColumnSeries& commanded, const ColumnSeries& driver, std::int32_t emergency);
int NotchLaneHeight(double top, double bottom);
// The brake, power and reverser lanes.
int DrawHandleLanes(const LaneCanvas& c, int y);
// The height of the three handle lanes, their gaps included.
int HandleLanesHeight(const Recorded& r);

inline constexpr int kCallsHeight = 34;
int DrawCallsLane(const LaneCanvas& c, int y);

// A lane per slot the plug-in changed, panel slots first.
int DrawSlotLanes(const LaneCanvas& c, int y);
// Their height, with no gaps between them.
int SlotLanesHeight(const Recorded& r);

inline constexpr int kExpectHeight = 28;
inline constexpr int kExpectGap = 6;  // between the expectations and the time axis
int DrawExpectationsLane(const LaneCanvas& c, int y);

// The time axis at y: run time, or frames for a run whose clock never moves.
void DrawTimeAxis(const LaneCanvas& c, int y);

}  // namespace atshost::chart
