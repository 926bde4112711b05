#include "host/outputs/chart/ChartFile.h"

#include "host/outputs/Markup.h"
#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/Files.h"

namespace atshost::chart {

namespace {

constexpr int kTitleY = 20;
constexpr int kLegendY = 40;
constexpr int kTop = 78;  // the title and two rows of legend above the lanes
// From the axis line to the foot of the chart: the ticks, their texts and the axis' title.
constexpr int kAxisHeight = 62;

}  // namespace

bool WriteChart(const std::string& path, const Recorded& r, std::string& error) {
    const Scenario& scenario = r.scenario;
    // A run with no length to spread over is drawn in the first column alone.
    const int end = scenario.plannedRunMs > 0 || scenario.frameCount > 0 ? kColumns : 1;
    const int height = kTop + kSpeedHeight + kGap + HandleLanesHeight(r) + kCallsHeight + kGap +
                       SlotLanesHeight(r) + kGap + kExpectHeight + kExpectGap + kAxisHeight;

    AtomicFile out(path);
    if (!out.ok()) return (error = out.error(), false);
    std::FILE* o = out.get();
    std::fprintf(o,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n",
                 kWidth, height, kWidth, height);
    std::fprintf(o,
                 "<defs><pattern id=\"unwritten\" width=\"6\" height=\"6\" "
                 "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\"><rect "
                 "width=\"3\" height=\"6\" fill=\"#cfd8dc\"/></pattern></defs>\n");
    std::fprintf(o, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(o, "<text x=\"%d\" y=\"%d\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
                 kLeft, kTitleY, XmlEscaped(scenario.fileName).c_str());
    DrawLegend(o, kLegendY, r.markUnwritten);

    const LaneCanvas c{o, r, end};
    int y = DrawSpeedLane(c, kTop);
    y = DrawHandleLanes(c, y);
    y = DrawCallsLane(c, y);
    y = DrawSlotLanes(c, y);
    y = DrawExpectationsLane(c, y);
    DrawTimeAxis(c, y);
    std::fprintf(o, "</svg>\n");
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

}  // namespace atshost::chart
