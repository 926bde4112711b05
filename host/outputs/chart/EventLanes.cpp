// The lanes of what happened between and on frames: the host's calls (keys, doors, the rest, with
// a label wherever there is room for one) and the expectations (held green, failed red with the
// first failed line of their column).
#include "host/outputs/Markup.h"
#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"

namespace atshost::chart {

namespace {

constexpr int kLabelSpacing = 56;  // pixels between two labels in the calls lane
constexpr int kMarkRow = 11;       // a key's mark sits this far below the lane's top
constexpr int kSquareDrop = 6;     // and a door's or another call's square this far below that
constexpr int kLabelDx = 5;        // a call's label starts this far right of its column
constexpr int kLabelRise = 4;      // with its foot this far above the lane's bottom
constexpr int kExpectRow = 10;     // the expectations' marks sit this far below the lane's top

}  // namespace

int DrawCallsLane(const LaneCanvas& c, int y) {
    const ColumnEvents& cols = c.r.columns;
    LaneFrame(c.out, y, kCallsHeight, "host calls", "between frames");
    int lastLabel = -kLabelSpacing;
    for (int column = 0; column < c.end; ++column) {
        const std::uint8_t k = cols.calls[column];
        if (k == 0) continue;
        const int x = X(column), my = y + kMarkRow;
        if (k & kCallKey) {
            std::fprintf(c.out, "<path d=\"M%d %dh8l-4 8Z\" fill=\"#6a1b9a\"/>\n", x - 4, my - 4);
        }
        if (k & kCallDoor) {
            std::fprintf(c.out,
                         "<rect x=\"%d\" y=\"%d\" width=\"6\" height=\"6\" fill=\"#8d6e63\"/>\n",
                         x - 3, my + kSquareDrop);
        }
        if (k & kCallOther) {
            std::fprintf(c.out,
                         "<rect x=\"%d\" y=\"%d\" width=\"6\" height=\"6\" fill=\"#90a4ae\"/>\n",
                         x - 3, my + kSquareDrop);
        }
        if (column - lastLabel >= kLabelSpacing && column + kLabelSpacing <= c.end) {
            std::fprintf(c.out, "<text x=\"%d\" y=\"%d\" font-size=\"9\">%s</text>\n", x + kLabelDx,
                         y + kCallsHeight - kLabelRise, XmlEscaped(cols.firstCall[column]).c_str());
            lastLabel = column;
        }
    }
    return y + kCallsHeight + kGap;
}

int DrawExpectationsLane(const LaneCanvas& c, int y) {
    const ColumnEvents& cols = c.r.columns;
    LaneFrame(c.out, y, kExpectHeight, "expectations", "");
    for (int column = 0; column < c.end; ++column) {
        const int x = X(column), my = y + kExpectRow;
        if (cols.failedLine[column] != 0) {
            std::fprintf(
                c.out,
                "<rect x=\"%d\" y=\"%d\" width=\"9\" height=\"9\" fill=\"#d50000\"/>"
                "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#d50000\">line %d</text>\n",
                x - 4, my - 4, x + 7, my + 14, cols.failedLine[column]);
        } else if (cols.held[column]) {
            std::fprintf(c.out,
                         "<circle cx=\"%d\" cy=\"%d\" r=\"4\" fill=\"#2e7d32\" "
                         "fill-opacity=\"0.5\"/>\n",
                         x, my);
        }
    }
    return y + kExpectHeight + kExpectGap;
}

}  // namespace atshost::chart
