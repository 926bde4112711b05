// Sections: layout and text helpers · the per-column series · recording · the lanes in the
// order drawn (legend, speed, handles, host calls, slots, expectations, time axis).
#include "host/outputs/Chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "host/outputs/Markup.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

constexpr int kColumns = 800;  // one bucket per pixel of the plot
constexpr int kLeft = 210;     // the lane labels, then the tick labels
constexpr int kPad = 8;        // between a lane's edge and its first column, so no mark is cut
constexpr int kRight = 40;
constexpr int kLaneWidth = kColumns + 2 * kPad;
constexpr int kWidth = kLeft + kLaneWidth + kRight;
constexpr int kLabelX = kLeft - 34;  // lane labels end here; tick labels sit to their right
constexpr int kSpeedHeight = 150;
constexpr int kNotchRow = 11;  // pixels per notch, so every notch has its label
constexpr int kPanelHeight = 30;
constexpr int kValueHeight = 44;
constexpr int kSoundHeight = 30;
constexpr int kCallsHeight = 34;
constexpr int kExpectHeight = 28;
constexpr int kGap = 8;
constexpr int kLabelSpacing = 56;  // pixels between two labels in the calls lane

enum Mark : std::uint8_t { kMarkStop = 1, kMarkLoop = 2, kMarkOnce = 4, kMarkOther = 8 };
enum CallKind : std::uint8_t { kCallKey = 1, kCallDoor = 2, kCallOther = 4 };
// Each CallGroup's mark.
constexpr std::uint8_t kGroupMarks[] = {kCallKey, kCallDoor, kCallOther};

int X(int column) { return kLeft + kPad + column; }

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
double NiceStep(double span, int parts) {
    if (!(span > 0)) return 1;
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power) return m * power;
    }
    return 10 * power;
}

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

const char* KeyArrow(Call call) { return call == Call::KeyDown ? "\xE2\x86\x93" : "\xE2\x86\x91"; }

}  // namespace

struct ChartRecorder::Series {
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

    // A path that holds each value as a horizontal run and draws a change as a vertical stroke;
    // it breaks over the columns `gap` names (a slot left unwritten) and ends at `end`.
    template <typename Gap>
    std::string Path(int end, double low, double high, int top, int height, Gap gap) const {
        auto y = [&](double v) {
            const double f = high > low ? (v - low) / (high - low) : 0.5;
            return Number(top + height - f * height);
        };
        double held = initial;
        std::string d;
        bool open = false;
        for (int c = 0; c < end; ++c) {
            if (gap(c)) {
                if (open) d += "H" + std::to_string(X(c));
                open = false;
                held = NAN;
                continue;
            }
            const bool changed = !std::isnan(lo[c]);
            if (!open && (changed || !std::isnan(held))) {
                d += "M" + std::to_string(X(c)) + " " + y(changed ? lo[c] : held);
                if (changed && std::isnan(held)) held = lo[c];
                open = true;
            }
            if (!changed || (lo[c] == held && hi[c] == held)) continue;
            d += "H" + std::to_string(X(c));
            d += "V" + y(lo[c] < held ? hi[c] : lo[c]);
            d += "V" + y(lo[c] < held ? lo[c] : hi[c]);
            d += "V" + y(last[c]);
            held = last[c];
        }
        if (open) d += "H" + std::to_string(X(end));
        return d;
    }
};

// What happened per column besides the series: frames played, host calls, expectations.
struct ChartRecorder::Columns {
    std::vector<bool> frames = std::vector<bool>(kColumns, false);
    std::vector<std::uint8_t> calls = std::vector<std::uint8_t>(kColumns, 0);
    std::vector<std::string> firstCall = std::vector<std::string>(kColumns);
    std::vector<bool> held = std::vector<bool>(kColumns, false);
    std::vector<int> failedLine = std::vector<int>(kColumns, 0);  // first failed line, or 0
    // Per slot, the columns in which the plug-in wrote it (only with unwritten slots marked).
    std::vector<std::vector<bool>> written;
};

ChartRecorder::ChartRecorder(const Scenario& scenario, bool markUnwritten)
    : scenario_(scenario),
      markUnwritten_(markUnwritten),
      speed_(std::make_unique<Series>()),
      brake_(std::make_unique<Series>()),
      power_(std::make_unique<Series>()),
      reverser_(std::make_unique<Series>()),
      driverBrake_(std::make_unique<Series>()),
      driverPower_(std::make_unique<Series>()),
      driverReverser_(std::make_unique<Series>()),
      slots_(kAllSlots),
      columns_(std::make_unique<Columns>()) {
    if (markUnwritten_) columns_->written.resize(kAllSlots);
}

ChartRecorder::~ChartRecorder() = default;

int ChartRecorder::Column(std::int64_t runMs, std::uint64_t frame) const {
    // Time is the axis; a run whose clock never moves is drawn frame by frame instead.
    const std::int64_t planned = scenario_.plannedRunMs;
    const std::uint64_t frames = scenario_.frameCount;
    const double fraction = planned > 0 ? static_cast<double>(runMs) / planned
                                        : (frames > 1 ? (frame - 1.0) / (frames - 1) : 0);
    return std::clamp(static_cast<int>(fraction * (kColumns - 1)), 0, kColumns - 1);
}

void ChartRecorder::Frame(const FrameView& f) {
    const int column = Column(f.runMs, f.index);
    lastColumn_ = column;
    columns_->frames[column] = true;
    if (f.index == 1) {
        speed_->initial = std::isfinite(f.speed) ? f.speed : NAN;
        brake_->initial = f.command.brake;
        power_->initial = f.command.power;
        reverser_->initial = f.command.reverser;
        firstSound_.assign(f.sound, f.sound + kSoundBase);
    }
    speed_->Add(column, f.speed);
    brake_->Add(column, f.command.brake);
    power_->Add(column, f.command.power);
    reverser_->Add(column, f.command.reverser);
    for (int i = 0; i < f.touchedCount; ++i) {
        const int slot = f.touched[i];
        std::unique_ptr<Series>& series = slots_[slot];
        if (!series) {
            series = std::make_unique<Series>();
            // The host's arrays start at zero; marked, a slot has no value until written.
            series->initial = markUnwritten_ ? NAN : 0;
            if (markUnwritten_) columns_->written[slot].assign(kColumns, false);
        }
        if (markUnwritten_) columns_->written[slot][column] = true;
        const std::int32_t value = SlotValue(f, slot);
        series->Add(column, value);
        if (slot >= kSoundBase) {
            if (value == ats::kSoundStop) series->marks[column] |= kMarkStop;
            if (value == ats::kSoundLoop) series->marks[column] |= kMarkLoop;
            if (value == ats::kSoundPlayOnce) series->marks[column] |= kMarkOnce;
            if (value != ats::kSoundStop && value != ats::kSoundLoop &&
                value != ats::kSoundPlayOnce && value != ats::kSoundContinue) {
                series->marks[column] |= kMarkOther;
            }
        }
    }
}

void ChartRecorder::Call(const HostCall& c) {
    const CallRow& row = RowOf(c.call);
    std::string text = row.label;
    if (row.argumentCount == 1) text += " " + std::to_string(c.args[0]);
    // A key press is a key down and its key up from one line: the column it labels says so.
    bool pressed = false;
    switch (c.call) {
        case Call::KeyDown:
        case Call::KeyUp: {
            const char* name = KeyName(c.args[0]);
            text = std::to_string(c.args[0]) + (name ? std::string(" ") + name : "");
            pressed = c.call == Call::KeyUp && c.line == keyDownLabel_;
            text += pressed ? " press" : KeyArrow(c.call);
            break;
        }
        case Call::Power:
            driverPower_->Add(lastColumn_, c.args[0]);
            break;
        case Call::Brake:
            driverBrake_->Add(lastColumn_, c.args[0]);
            break;
        case Call::Reverser:
            driverReverser_->Add(lastColumn_, c.args[0]);
            break;
        case Call::Vehicle:
            // The notch past the highest service notch is the emergency brake.
            if (c.args[0] < INT32_MAX) emergencyNotch_ = c.args[0] + 1;
            break;
        default:
            break;
    }
    columns_->calls[lastColumn_] |= kGroupMarks[static_cast<int>(row.group)];
    std::string& label = columns_->firstCall[lastColumn_];
    keyDownLabel_ = 0;
    if (label.empty() || pressed) {
        label = text;
        if (c.call == Call::KeyDown) keyDownLabel_ = c.line;
    }
}

void ChartRecorder::Checked(const Statement& s, const Expectation&, const std::string& failure) {
    if (failure.empty()) {
        columns_->held[lastColumn_] = true;
    } else if (columns_->failedLine[lastColumn_] == 0) {
        columns_->failedLine[lastColumn_] = s.line;
    }
}

bool ChartRecorder::Write(const std::string& path, std::string& error) {
    const Columns& cols = *columns_;
    const std::int64_t planned = scenario_.plannedRunMs;
    const bool byTime = planned > 0;
    const int end = byTime || scenario_.frameCount > 0 ? kColumns : 1;

    // Notch lanes are as tall as their highest notch needs.
    auto notchTop = [&](const Series& commanded, const Series& driver) {
        double lo, hi, dlo, dhi;
        double top = 1;
        if (commanded.Range(lo, hi)) top = std::max(top, hi);
        if (driver.Range(dlo, dhi)) top = std::max(top, dhi);
        if (emergencyNotch_ > 0) top = std::max(top, static_cast<double>(emergencyNotch_));
        return std::min(top, 64.0);
    };
    const double brakeTop = notchTop(*brake_, *driverBrake_);
    const double powerTop = notchTop(*power_, *driverPower_);
    auto notchHeight = [](double top, double bottom) {
        return std::max(48, static_cast<int>(top - bottom + 1) * kNotchRow + 10);
    };

    int lanes = 0;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (!slots_[slot]) continue;
        lanes += slot >= kSoundBase       ? kSoundHeight
                 : slots_[slot]->lampOnly ? kPanelHeight
                                          : kValueHeight;
    }
    const int top = 78;
    const int height = top + kSpeedHeight + notchHeight(brakeTop, 0) + notchHeight(powerTop, 0) +
                       notchHeight(1, -1) + kCallsHeight + lanes + kExpectHeight + 7 * kGap + 60;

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
    std::fprintf(o, "<text x=\"%d\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
                 kLeft, XmlEscaped(scenario_.fileName).c_str());

    // ---- Legend, in two rows.
    int lx = kLeft, ly = 40;
    auto legend = [&](const char* shape, const char* label) {
        const int w = 26 + static_cast<int>(std::string(label).size()) * 6;
        if (lx + w > kWidth - kRight) {
            lx = kLeft;
            ly += 18;
        }
        std::fprintf(o,
                     "<g transform=\"translate(%d,%d)\">%s<text x=\"16\" y=\"4\">%s</text></g>\n",
                     lx, ly, shape, label);
        lx += w;
    };
    legend("<path d=\"M0 0H12\" stroke=\"#222\" stroke-width=\"2\"/>", "speed");
    legend("<rect x=\"1\" y=\"-5\" width=\"10\" height=\"4\" fill=\"#d50000\"/>",
           "non-finite speed");
    legend("<path d=\"M0 0H12\" stroke=\"#c62828\" stroke-width=\"2\"/>", "commanded");
    legend("<path d=\"M0 0H12\" stroke=\"#555\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"/>",
           "driver");
    legend("<path d=\"M2 -4h8l-4 8Z\" fill=\"#6a1b9a\"/>", "key");
    legend("<rect x=\"3\" y=\"-3\" width=\"6\" height=\"6\" fill=\"#8d6e63\"/>", "doors");
    legend("<rect x=\"3\" y=\"-3\" width=\"6\" height=\"6\" fill=\"#90a4ae\"/>", "other call");
    legend("<rect x=\"0\" y=\"-5\" width=\"12\" height=\"10\" fill=\"#f9a825\"/>", "lamp on");
    legend("<path d=\"M0 0H12\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>", "panel value");
    legend("<rect x=\"2\" y=\"-4\" width=\"8\" height=\"8\" fill=\"#b71c1c\"/>", "stop");
    legend("<circle cx=\"6\" cy=\"0\" r=\"4\" fill=\"#2e7d32\"/>", "play once");
    legend("<path d=\"M1 5L6 -5L11 5Z\" fill=\"#0277bd\"/>", "loop");
    legend("<path d=\"M6 -5L11 0L6 5L1 0Z\" fill=\"#757575\"/>", "other value");
    legend("<circle cx=\"6\" cy=\"0\" r=\"4\" fill=\"#2e7d32\" fill-opacity=\"0.5\"/>",
           "expectation held");
    legend("<rect x=\"1\" y=\"-5\" width=\"10\" height=\"10\" fill=\"#d50000\"/>",
           "expectation failed");
    if (markUnwritten_) {
        legend("<rect x=\"0\" y=\"-5\" width=\"12\" height=\"10\" fill=\"url(#unwritten)\"/>",
               "not written");
    }

    auto laneFrame = [&](int y, int h, const std::string& label, const std::string& sub) {
        std::fprintf(o,
                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#fafafa\" "
                     "stroke=\"#ddd\"/>\n",
                     kLeft, y, kLaneWidth, h);
        const std::string shown = label.size() > 30 ? label.substr(0, 29) + "..." : label;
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
    };
    auto tick = [&](double vy, const std::string& text) {
        std::fprintf(o,
                     "<path d=\"M%d %sH%d\" stroke=\"#eee\"/><text x=\"%d\" y=\"%s\" "
                     "text-anchor=\"end\" font-size=\"9\" fill=\"#555\">%s</text>\n",
                     kLeft, Number(vy).c_str(), kLeft + kLaneWidth, kLeft - 4,
                     Number(vy + 3).c_str(), XmlEscaped(text).c_str());
    };
    auto noGap = [](int) { return false; };

    // ---- Speed, with its own axis; non-finite speeds as red ticks along the top.
    int y = top;
    double low = 0, high = 0;
    speed_->Range(low, high);
    low = std::min(low, 0.0);
    high = std::max(high, low + 10.0);
    const double speedStep = NiceStep(high - low, 4);
    low = std::floor(low / speedStep) * speedStep;
    high = std::ceil(high / speedStep) * speedStep;
    laneFrame(y, kSpeedHeight, "speed (km/h)", "");
    const int plotTop = y + 10, plotHeight = kSpeedHeight - 16;
    for (double v = low; v <= high + 1e-9; v += speedStep) {
        tick(plotTop + plotHeight - (v - low) / (high - low) * plotHeight, Number(v));
    }
    std::fprintf(o, "<path d=\"%s\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\"/>\n",
                 speed_->Path(end, low, high, plotTop, plotHeight, noGap).c_str());
    for (int c = 0; c < end;) {
        if (!speed_->nonFinite[c]) {
            ++c;
            continue;
        }
        int e = c;
        while (e < end && speed_->nonFinite[e]) ++e;
        std::fprintf(o, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"5\" fill=\"#d50000\"/>\n",
                     X(c) - 1, y + 1, e - c + 2);
        c = e;
    }
    y += kSpeedHeight + kGap;

    // ---- The handles: commanded solid, the driver's dashed, a label on every notch.
    auto notchLane = [&](const char* label, const Series& commanded, const Series& driver,
                         double bottom, double topNotch, const char* stroke, bool brake,
                         bool reverser) {
        const int h = notchHeight(topNotch, bottom);
        laneFrame(y, h, label, "commanded / driver");
        const int laneTop = y + 6, laneHeight = h - 12;
        for (double v = bottom; v <= topNotch; ++v) {
            std::string text = Number(v);
            if (reverser) text = v > 0 ? "F 1" : v < 0 ? "B -1" : "N 0";
            if (brake && v == emergencyNotch_) text = "EB " + text;
            tick(laneTop + laneHeight - (v - bottom) / (topNotch - bottom) * laneHeight, text);
        }
        std::fprintf(o,
                     "<path d=\"%s\" fill=\"none\" stroke=\"#555\" stroke-width=\"1.5\" "
                     "stroke-dasharray=\"4 3\"/>\n",
                     driver.Path(end, bottom, topNotch, laneTop, laneHeight, noGap).c_str());
        std::fprintf(o, "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                     commanded.Path(end, bottom, topNotch, laneTop, laneHeight, noGap).c_str(),
                     stroke);
        y += h + kGap;
    };
    notchLane("brake notch", *brake_, *driverBrake_, 0, brakeTop, "#c62828", true, false);
    notchLane("power notch", *power_, *driverPower_, 0, powerTop, "#1565c0", false, false);
    notchLane("reverser", *reverser_, *driverReverser_, -1, 1, "#5d4037", false, true);

    // ---- Host calls between frames, with a label wherever there is room for one.
    laneFrame(y, kCallsHeight, "host calls", "between frames");
    int lastLabel = -kLabelSpacing;
    for (int c = 0; c < end; ++c) {
        const std::uint8_t k = cols.calls[c];
        if (k == 0) continue;
        const int my = y + 11;
        if (k & kCallKey) {
            std::fprintf(o, "<path d=\"M%d %dh8l-4 8Z\" fill=\"#6a1b9a\"/>\n", X(c) - 4, my - 4);
        }
        if (k & kCallDoor) {
            std::fprintf(o, "<rect x=\"%d\" y=\"%d\" width=\"6\" height=\"6\" fill=\"#8d6e63\"/>\n",
                         X(c) - 3, my + 6);
        }
        if (k & kCallOther) {
            std::fprintf(o, "<rect x=\"%d\" y=\"%d\" width=\"6\" height=\"6\" fill=\"#90a4ae\"/>\n",
                         X(c) - 3, my - 10 + 16);
        }
        if (c - lastLabel >= kLabelSpacing && c + kLabelSpacing <= end) {
            std::fprintf(o, "<text x=\"%d\" y=\"%d\" font-size=\"9\">%s</text>\n", X(c) + 5,
                         y + kCallsHeight - 4, XmlEscaped(cols.firstCall[c]).c_str());
            lastLabel = c;
        }
    }
    y += kCallsHeight + kGap;

    // ---- A lane per slot the plug-in changed.
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const Series* s = slots_[slot].get();
        if (s == nullptr) continue;
        const bool isPanel = slot < kSoundBase;
        const bool named = !scenario_.slotNames[slot].empty();
        const std::string label = named ? scenario_.slotNames[slot] : SlotColumnName(slot);
        const std::string sub = named ? SlotColumnName(slot) : "";
        auto gap = [&](int c) {
            return markUnwritten_ && cols.frames[c] && !cols.written[slot][c];
        };
        const int h = !isPanel ? kSoundHeight : s->lampOnly ? kPanelHeight : kValueHeight;
        laneFrame(y, h, label, sub);
        // The frames on which the plug-in left the slot alone are hatched, not drawn as values.
        for (int c = 0; c < end;) {
            if (!gap(c)) {
                ++c;
                continue;
            }
            int e = c;
            while (e < end && (gap(e) || !cols.frames[e])) ++e;
            std::fprintf(o,
                         "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                         "fill=\"url(#unwritten)\"/>\n",
                         X(c), y + 2, e - c, h - 4);
            c = e;
        }
        if (isPanel && s->lampOnly) {
            // Bars over the columns in which the lamp is lit, merged into runs.
            double held = s->initial;
            int runStart = -1;
            for (int c = 0; c <= end; ++c) {
                bool lit = false;
                if (c < end) {
                    if (gap(c)) held = NAN;
                    lit = !gap(c) && (held == 1 || (!std::isnan(s->hi[c]) && s->hi[c] == 1));
                    if (!std::isnan(s->last[c])) held = s->last[c];
                }
                if (lit && runStart < 0) runStart = c;
                if (!lit && runStart >= 0) {
                    std::fprintf(o,
                                 "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                                 "fill=\"#f9a825\"/>\n",
                                 X(runStart), y + 5, std::max(c - runStart, 1), h - 10);
                    runStart = -1;
                }
            }
        } else if (isPanel) {
            s->Range(low, high);
            std::fprintf(o,
                         "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n"
                         "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n",
                         kLeft + kLaneWidth + 3, y + 9, Number(high).c_str(),
                         kLeft + kLaneWidth + 3, y + h - 2, Number(low).c_str());
            std::fprintf(o,
                         "<path d=\"%s\" fill=\"none\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>\n",
                         s->Path(end, low, high, y + 4, h - 8, gap).c_str());
        } else {
            std::vector<std::uint8_t> marks = s->marks;
            // The first frame's command counts too, though it did not change the host's zero.
            const std::int32_t first = firstSound_.empty() ? 2 : firstSound_[slot - kSoundBase];
            if (!markUnwritten_ && !marks.empty()) {
                if (first == ats::kSoundStop) marks[0] |= kMarkStop;
                if (first == ats::kSoundLoop) marks[0] |= kMarkLoop;
                if (first == ats::kSoundPlayOnce) marks[0] |= kMarkOnce;
            }
            // Each command at its own height, so that none hides another in the same column.
            const int my = y + h / 2;
            for (int c = 0; c < end; ++c) {
                const int x = X(c);
                if (marks[c] & kMarkStop) {
                    std::fprintf(o,
                                 "<rect x=\"%d\" y=\"%d\" width=\"7\" height=\"7\" "
                                 "fill=\"#b71c1c\"/>\n",
                                 x - 3, my - 12);
                }
                if (marks[c] & kMarkOnce) {
                    std::fprintf(o, "<circle cx=\"%d\" cy=\"%d\" r=\"3.5\" fill=\"#2e7d32\"/>\n", x,
                                 my);
                }
                if (marks[c] & kMarkOther) {
                    std::fprintf(o, "<path d=\"M%d %dl4 4l-4 4l-4 -4Z\" fill=\"#757575\"/>\n", x,
                                 my - 4);
                }
                if (marks[c] & kMarkLoop) {
                    std::fprintf(o, "<path d=\"M%d %dl4 -8l4 8Z\" fill=\"#0277bd\"/>\n", x - 4,
                                 my + 13);
                }
            }
        }
        y += h;
    }
    y += kGap;

    // ---- Expectations: held green, failed red with the first failed line of its column.
    laneFrame(y, kExpectHeight, "expectations", "");
    for (int c = 0; c < end; ++c) {
        const int my = y + 10;
        if (cols.failedLine[c] != 0) {
            std::fprintf(
                o,
                "<rect x=\"%d\" y=\"%d\" width=\"9\" height=\"9\" fill=\"#d50000\"/>"
                "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#d50000\">line %d</text>\n",
                X(c) - 4, my - 4, X(c) + 7, my + 14, cols.failedLine[c]);
        } else if (cols.held[c]) {
            std::fprintf(o,
                         "<circle cx=\"%d\" cy=\"%d\" r=\"4\" fill=\"#2e7d32\" "
                         "fill-opacity=\"0.5\"/>\n",
                         X(c), my);
        }
    }
    y += kExpectHeight + 6;

    // ---- The time axis: seconds, then minutes and seconds, then hours and minutes.
    std::fprintf(o, "<path d=\"M%d %dH%d\" stroke=\"#444\"/>\n", kLeft, y, kLeft + kLaneWidth);
    auto axisTick = [&](double fraction, const std::string& text) {
        const std::string x = Number(X(0) + fraction * (kColumns - 1));
        std::fprintf(o,
                     "<path d=\"M%s %dv5\" stroke=\"#444\"/><text x=\"%s\" y=\"%d\" "
                     "text-anchor=\"middle\">%s</text>\n",
                     x.c_str(), y, x.c_str(), y + 17, text.c_str());
    };
    const char* axisTitle = "frame";
    if (byTime) {
        std::int64_t step = kTimeSteps[std::size(kTimeSteps) - 1];
        for (std::int64_t candidate : kTimeSteps) {
            if (candidate * 8 >= planned) {
                step = candidate;
                break;
            }
        }
        for (std::int64_t t = 0; t <= planned; t += step) {
            axisTick(static_cast<double>(t) / planned, ClockText(t, planned));
        }
        axisTitle = planned < kMinutesFrom ? "run time (s)"
                    : planned < kHoursFrom ? "run time (min:s)"
                                           : "run time (h:min)";
    } else if (scenario_.frameCount > 0) {
        const double span = static_cast<double>(scenario_.frameCount);
        const double step = NiceStep(span, 8);
        for (double v = 0; v <= span + 1e-9; v += step) axisTick(v / span, Number(v));
    }
    std::fprintf(o, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                 kLeft + kLaneWidth / 2, y + 34, axisTitle);
    std::fprintf(o, "</svg>\n");
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

}  // namespace atshost
