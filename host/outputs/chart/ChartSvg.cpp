/*
 * Holds the SVG pieces the lanes share, written to the stream or returned as text. Lane labels and
 * tick texts are both right-aligned in the margin left of the lanes, ending at different x
 * positions, and both are escaped here, so callers pass plain text.
 */
#include "host/outputs/chart/ChartSvg.h"

#include "host/outputs/Markup.h"

namespace atshost::chart {

namespace {

constexpr int kLabelX = kLeft - 34;      // lane labels end here; tick labels sit to their right
constexpr std::size_t kLabelChars = 30;  // a longer label is cut, with an ellipsis
constexpr int kTickGap = 4;              // between a tick's text and the lane

}  // namespace

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

double NiceStep(double span, int parts) {
    // Written as a negation so that NaN is caught along with zero and negative spans, before the
    // logarithm.
    if (!(span > 0)) return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first step not below raw: a span of 130 in 5 parts gives raw 26 and power 10,
    // passes over 10 and 20, and returns 50.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power) return m * power;
    }
    // Reached only if rounding leaves raw just above ten times power.
    return 10 * power;
}

void LaneFrame(std::FILE* o, int y, int h, const std::string& label, const std::string& sub) {
    std::fprintf(o,
                 "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#fafafa\" "
                 "stroke=\"#ddd\"/>\n",
                 kLeft, y, kLaneWidth, h);
    // Cut before escaping, so that no entity is split.
    const std::string shown =
        label.size() > kLabelChars ? label.substr(0, kLabelChars - 1) + "..." : label;
    if (sub.empty()) {
        std::fprintf(o, "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", kLabelX,
                     y + h / 2 + 4, XmlEscaped(shown).c_str());
    } else {
        std::fprintf(o,
                     "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n<text x=\"%d\" "
                     "y=\"%d\" text-anchor=\"end\" font-size=\"9\" fill=\"#777\">%s</text>\n",
                     kLabelX, y + h / 2, XmlEscaped(shown).c_str(), kLabelX, y + h / 2 + 11,
                     XmlEscaped(sub).c_str());
    }
}

void Tick(std::FILE* o, double y, const std::string& text) {
    std::fprintf(o,
                 "<path d=\"M%d %sH%d\" stroke=\"#eee\"/><text x=\"%d\" y=\"%s\" "
                 "text-anchor=\"end\" font-size=\"9\" fill=\"#555\">%s</text>\n",
                 kLeft, Number(y).c_str(), kLeft + kLaneWidth, kLeft - kTickGap,
                 Number(y + 3).c_str(), XmlEscaped(text).c_str());
}

}  // namespace atshost::chart
