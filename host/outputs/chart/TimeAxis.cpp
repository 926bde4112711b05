// The time axis: run time on round steps of a clock, read as seconds, then minutes and seconds
// past two minutes, then hours and minutes past two hours; a run whose clock never moves is drawn
// frame by frame, on round frame counts.
#include <cstdint>
#include <iterator>
#include <string>

#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"

namespace atshost::chart {

namespace {

// Steps of a clock: seconds in tens, then whole minutes and hours.
constexpr std::int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
constexpr std::int64_t kTimeSteps[] = {1,
                                       2,
                                       5,
                                       10,
                                       20,
                                       50,
                                       100,
                                       200,
                                       500,
                                       kSecond,
                                       2 * kSecond,
                                       5 * kSecond,
                                       10 * kSecond,
                                       15 * kSecond,
                                       30 * kSecond,
                                       kMinute,
                                       2 * kMinute,
                                       5 * kMinute,
                                       10 * kMinute,
                                       15 * kMinute,
                                       30 * kMinute,
                                       kHour,
                                       2 * kHour,
                                       3 * kHour,
                                       6 * kHour,
                                       12 * kHour,
                                       24 * kHour};
// Beyond two minutes the axis reads m:ss, beyond two hours h:mm.
constexpr std::int64_t kMinutesFrom = 2 * kMinute, kHoursFrom = 2 * kHour;
// The axis has at most this many steps, about as many on a run without a clock.
constexpr int kMostSteps = 8;
constexpr double kStepSlack = 1e-9;  // steps added up may fall a hair short of the end
constexpr int kTickLength = 5;
constexpr int kTickTextDy = 17;
constexpr int kTitleDy = 34;

std::string ClockText(std::int64_t ms, std::int64_t span) {
    char text[48];
    if (span < kMinutesFrom) {
        return Number(static_cast<double>(ms) / kSecond);
    } else if (span < kHoursFrom) {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(ms / kMinute),
                      static_cast<long long>(ms % kMinute / kSecond));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(ms / kHour),
                      static_cast<long long>(ms % kHour / kMinute));
    }
    return text;
}

// A tick at a fraction of the way along the axis, with its text below.
void AxisTick(std::FILE* o, int y, double fraction, const std::string& text) {
    const std::string x = Number(X(0) + fraction * (kColumns - 1));
    std::fprintf(o,
                 "<path d=\"M%s %dv%d\" stroke=\"#444\"/><text x=\"%s\" y=\"%d\" "
                 "text-anchor=\"middle\">%s</text>\n",
                 x.c_str(), y, kTickLength, x.c_str(), y + kTickTextDy, text.c_str());
}

// The ticks of a run that takes time; returns the axis' title.
const char* ClockTicks(std::FILE* o, int y, std::int64_t planned) {
    std::int64_t step = kTimeSteps[std::size(kTimeSteps) - 1];
    for (std::int64_t candidate : kTimeSteps) {
        if (candidate * kMostSteps >= planned) {
            step = candidate;
            break;
        }
    }
    for (std::int64_t t = 0; t <= planned; t += step) {
        AxisTick(o, y, static_cast<double>(t) / planned, ClockText(t, planned));
    }
    return planned < kMinutesFrom ? "run time (s)"
           : planned < kHoursFrom ? "run time (min:s)"
                                  : "run time (h:min)";
}

void FrameTicks(std::FILE* o, int y, std::uint64_t frameCount) {
    const double span = static_cast<double>(frameCount);
    const double step = NiceStep(span, kMostSteps);
    for (double v = 0; v <= span + kStepSlack; v += step) AxisTick(o, y, v / span, Number(v));
}

}  // namespace

void DrawTimeAxis(const LaneCanvas& c, int y) {
    const Scenario& scenario = c.r.scenario;
    std::fprintf(c.out, "<path d=\"M%d %dH%d\" stroke=\"#444\"/>\n", kLeft, y, kLeft + kLaneWidth);
    const char* title = "frame";
    if (scenario.plannedRunMs > 0) {
        title = ClockTicks(c.out, y, scenario.plannedRunMs);
    } else if (scenario.frameCount > 0) {
        FrameTicks(c.out, y, scenario.frameCount);
    }
    std::fprintf(c.out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                 kLeft + kLaneWidth / 2, y + kTitleDy, title);
}

}  // namespace atshost::chart
