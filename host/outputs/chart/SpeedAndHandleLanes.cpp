// The lanes of the train's motion: the speed, on its own scale with non-finite speeds as red ticks
// along the top, and the brake, power and reverser, the commanded handle solid over the driver's
// dashed, a label on every notch.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"

namespace atshost::chart {

namespace {

constexpr double kLeastSpeedSpan = 10;  // km/h: a standing train sits at the foot of a scale
constexpr int kSpeedParts = 4;          // about this many grid lines on the speed's scale
constexpr double kStepSlack = 1e-9;     // steps added up may fall a hair short of the top
constexpr int kSpeedPlotTop = 10;
constexpr int kSpeedPlotMargin = 16;
constexpr int kNonFiniteHeight = 5;

constexpr int kNotchRow = 11;  // pixels per notch, so every notch has its label
constexpr int kNotchLeast = 48;
constexpr int kNotchMargin = 10;
constexpr int kNotchPlotTop = 6;
constexpr double kHighestNotch = 64;  // a lane this tall is as tall as one gets

// How a handle lane names its notches: by number, the emergency brake's as such, or as the
// reverser's positions.
enum class NotchNames { Numbers, Brake, Reverser };

std::string NotchName(NotchNames names, double v, std::int32_t emergency) {
    if (names == NotchNames::Reverser) return v > 0 ? "F 1" : v < 0 ? "B -1" : "N 0";
    if (names == NotchNames::Brake && v == emergency) return "EB " + Number(v);
    return Number(v);
}

void NonFiniteTicks(const LaneCanvas& c, int y) {
    const ColumnSeries& speed = c.r.speed;
    for (int column = 0; column < c.end;) {
        if (!speed.nonFinite[column]) {
            ++column;
            continue;
        }
        int e = column;
        while (e < c.end && speed.nonFinite[e]) ++e;
        std::fprintf(c.out,
                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#d50000\"/>\n",
                     X(column) - 1, y + 1, e - column + 2, kNonFiniteHeight);
        column = e;
    }
}

// One handle's lane: a tick per notch from bottom to topNotch, the driver's handle dashed, the
// commanded one solid in stroke.
int DrawNotchLane(const LaneCanvas& c, int y, const char* label, const ColumnSeries& commanded,
                  const ColumnSeries& driver, double bottom, double topNotch, const char* stroke,
                  NotchNames names) {
    const int h = NotchLaneHeight(topNotch, bottom);
    LaneFrame(c.out, y, h, label, "commanded / driver");
    const int laneTop = y + kNotchPlotTop, laneHeight = h - 2 * kNotchPlotTop;
    for (double v = bottom; v <= topNotch; ++v) {
        Tick(c.out, laneTop + laneHeight - (v - bottom) / (topNotch - bottom) * laneHeight,
             NotchName(names, v, c.r.emergencyNotch));
    }
    std::fprintf(c.out,
                 "<path d=\"%s\" fill=\"none\" stroke=\"#555\" stroke-width=\"1.5\" "
                 "stroke-dasharray=\"4 3\"/>\n",
                 StepPath(driver, c.end, bottom, topNotch, laneTop, laneHeight, NoGap).c_str());
    std::fprintf(c.out, "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                 StepPath(commanded, c.end, bottom, topNotch, laneTop, laneHeight, NoGap).c_str(),
                 stroke);
    return y + h + kGap;
}

}  // namespace

int DrawSpeedLane(const LaneCanvas& c, int y) {
    double low = 0, high = 0;
    c.r.speed.Range(low, high);
    low = std::min(low, 0.0);
    high = std::max(high, low + kLeastSpeedSpan);
    const double step = NiceStep(high - low, kSpeedParts);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    LaneFrame(c.out, y, kSpeedHeight, "speed (km/h)", "");
    const int plotTop = y + kSpeedPlotTop, plotHeight = kSpeedHeight - kSpeedPlotMargin;
    for (double v = low; v <= high + kStepSlack; v += step) {
        Tick(c.out, plotTop + plotHeight - (v - low) / (high - low) * plotHeight, Number(v));
    }
    std::fprintf(c.out, "<path d=\"%s\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\"/>\n",
                 StepPath(c.r.speed, c.end, low, high, plotTop, plotHeight, NoGap).c_str());
    NonFiniteTicks(c, y);
    return y + kSpeedHeight + kGap;
}

double NotchTop(const ColumnSeries& commanded, const ColumnSeries& driver, std::int32_t emergency) {
    double lo, hi, dlo, dhi;
    double top = 1;
    if (commanded.Range(lo, hi)) top = std::max(top, hi);
    if (driver.Range(dlo, dhi)) top = std::max(top, dhi);
    if (emergency > 0) top = std::max(top, static_cast<double>(emergency));
    return std::min(top, kHighestNotch);
}

int NotchLaneHeight(double top, double bottom) {
    return std::max(kNotchLeast, static_cast<int>(top - bottom + 1) * kNotchRow + kNotchMargin);
}

int HandleLanesHeight(const Recorded& r) {
    return NotchLaneHeight(NotchTop(r.brake, r.driverBrake, r.emergencyNotch), 0) + kGap +
           NotchLaneHeight(NotchTop(r.power, r.driverPower, r.emergencyNotch), 0) + kGap +
           NotchLaneHeight(1, -1) + kGap;
}

int DrawHandleLanes(const LaneCanvas& c, int y) {
    const Recorded& r = c.r;
    y = DrawNotchLane(c, y, "brake notch", r.brake, r.driverBrake, 0,
                      NotchTop(r.brake, r.driverBrake, r.emergencyNotch), "#c62828",
                      NotchNames::Brake);
    y = DrawNotchLane(c, y, "power notch", r.power, r.driverPower, 0,
                      NotchTop(r.power, r.driverPower, r.emergencyNotch), "#1565c0",
                      NotchNames::Numbers);
    return DrawNotchLane(c, y, "reverser", r.reverser, r.driverReverser, -1, 1, "#5d4037",
                         NotchNames::Reverser);
}

}  // namespace atshost::chart
