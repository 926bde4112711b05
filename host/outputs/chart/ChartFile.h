// The chart's file: the SVG of a recording, its lanes in order under the title and legend.
#pragma once

#include <string>

#include "host/outputs/chart/ColumnSeries.h"

namespace atshost::chart {

// Writes the chart of r to path, whole or not at all.
bool WriteChart(const std::string& path, const Recorded& r, std::string& error);

}  // namespace atshost::chart
