/*
 * Collects a run frame by frame into 800 fixed buckets per value and then writes them out as one
 * SVG picture. Frame picks a bucket through Column and feeds the speed, brake and power series,
 * plus one series for each touched slot, made on first touch. Write must come after the frames: it
 * works out the ranges, draws the panels from top to bottom while a running y moves down, and ends
 * with the time axis. Each bucket keeps the lowest, highest and last value, so a short peak stays
 * visible however many frames share a pixel.
 */
#include "host/Chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/Files.h"

namespace atshost {

namespace {

constexpr int kColumns = 800;  // one bucket per pixel of the plot
constexpr int kLeft = 150;
constexpr int kRight = 30;
constexpr int kWidth = kLeft + kColumns + kRight;
constexpr int kSpeedHeight = 150;
constexpr int kNotchHeight = 110;
constexpr int kPanelHeight = 30;
constexpr int kSoundHeight = 24;
constexpr int kGap = 14;

// Separate bits, because one column can hold several different commands of a sound slot.
enum Mark : std::uint8_t { kMarkStop = 1, kMarkLoop = 2, kMarkOnce = 4 };

// Works character by character on the input, so the ampersand of an entity it has just written is
// not escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Six significant digits without trailing zeros, so 20.0 prints as 20; the longest such text fits
// well within the buffer.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `parts` pieces.
double NiceStep(double span, int parts) {
    // Written as a negation so that a NaN span also takes this way out, before the logarithm.
    if (!(span > 0)) return 1;
    // A span of 60 in 4 parts gives raw 15 and power 10; 15 is above 10 but not above 20, so the
    // step is 20.
    const double raw = span / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power) return m * power;
    }
    // Reached only if rounding in log10 and pow leaves raw slightly above ten times power.
    return 10 * power;
}

}  // namespace

// The buckets of one value. lo, hi and last are set together, so a NaN in lo marks a column that
// received nothing and through which the previous value is held. marks is filled for sound slots
// alone.
struct ChartRecorder::Series {
    std::vector<double> lo = std::vector<double>(kColumns, NAN);
    std::vector<double> hi = std::vector<double>(kColumns, NAN);
    std::vector<double> last = std::vector<double>(kColumns, NAN);
    std::vector<std::uint8_t> marks = std::vector<std::uint8_t>(kColumns, 0);
    double initial = 0;  // the value before the first change
    // Covers the added values but not initial, which Write tests separately before it draws a lamp
    // lane.
    bool lampOnly = true;

    void Add(int column, double v) {
        // Dropping NaN and infinities here keeps NaN free as the sign of an empty column.
        if (!std::isfinite(v)) return;
        if (std::isnan(lo[column]) || v < lo[column]) lo[column] = v;
        if (std::isnan(hi[column]) || v > hi[column]) hi[column] = v;
        last[column] = v;
        if (v != 0 && v != 1) lampOnly = false;
    }

    // The range of values shown over the run, the value held into each column included.
    void Range(double& low, double& high) const {
        // Starting from initial means a run without changes still yields a range, one with low
        // equal to high.
        low = high = initial;
        for (int c = 0; c < kColumns; ++c) {
            if (std::isnan(lo[c])) continue;
            low = std::min(low, lo[c]);
            high = std::max(high, hi[c]);
        }
    }

    // A path that holds each value as a horizontal run and draws a change as a vertical stroke.
    std::string Path(int columnsUsed, double low, double high, int top, int height) const {
        // SVG y grows downwards, so high lands on top and low on top + height. With low 0, high 8,
        // top 238 and height 102, a value of 2 gives 340 - 25.5 = 314.5. Equal bounds put the line
        // in the middle instead of dividing by zero.
        auto y = [&](double v) {
            const double f = high > low ? (v - low) / (high - low) : 0.5;
            return Number(top + height - f * height);
        };
        double held = initial;
        std::string d = "M";
        d += std::to_string(kLeft);
        d += ' ';
        d += y(held);
        for (int c = 0; c < columnsUsed; ++c) {
            if (std::isnan(lo[c])) continue;
            // A column that merely repeats the held value adds nothing to the path; this is what
            // merges equal stretches into one run.
            if (lo[c] == held && hi[c] == held) continue;
            d += 'H';
            d += std::to_string(kLeft + c);
            d += 'V';
            // The stroke covers the whole extent of the column and ends at its last value. Held 3
            // with lo 1, hi 5 and last 2 goes up to 5, down to 1, then to 2; when nothing lies
            // below held, it visits lo first and hi second.
            d += y(lo[c] < held ? hi[c] : lo[c]);
            d += 'V';
            d += y(lo[c] < held ? lo[c] : hi[c]);
            d += 'V';
            d += y(last[c]);
            held = last[c];
        }
        // Carries the last held value on to the right edge, since the loop draws a run only when a
        // change ends it.
        d += 'H';
        d += std::to_string(kLeft + columnsUsed);
        return d;
    }
};

// slots_ starts as kAllSlots null pointers; a pointer that is still null in Write means the slot
// gets no lane.
ChartRecorder::ChartRecorder(std::int64_t plannedRunMs, std::uint64_t plannedFrames,
                             bool markUnwritten)
    : plannedRunMs_(plannedRunMs),
      plannedFrames_(plannedFrames),
      markUnwritten_(markUnwritten),
      speed_(std::make_unique<Series>()),
      brake_(std::make_unique<Series>()),
      power_(std::make_unique<Series>()),
      slots_(kAllSlots) {}

// Defined here because the header only declares Series, and unique_ptr needs the complete type to
// delete it.
ChartRecorder::~ChartRecorder() = default;

int ChartRecorder::Column(const FrameView& f) const {
    // Time is the axis; a run whose clock never moves is drawn frame by frame instead.
    const double fraction = plannedRunMs_ > 0
                                ? static_cast<double>(f.runMs) / plannedRunMs_
                                : (plannedFrames_ > 1 ? (f.index - 1.0) / (plannedFrames_ - 1) : 0);
    // With 10000 ms planned, a frame at 2500 ms falls at 0.25 * 799 = 199.75, hence column 199.
    // Frame numbers start at 1, so without a clock the first frame is column 0 and the last
    // planned one 799. A frame beyond the plan stays in the last column.
    return std::clamp(static_cast<int>(fraction * (kColumns - 1)), 0, kColumns - 1);
}

void ChartRecorder::Frame(const FrameView& f) {
    const int column = Column(f);
    // The frame with index 1 sets the starting values that Range and Path build on, so it has to
    // arrive before the others. The sound array is copied because Write consults it later.
    if (f.index == 1) {
        speed_->initial = std::isfinite(f.speed) ? f.speed : 0;
        brake_->initial = f.command.brake;
        power_->initial = f.command.power;
        firstSound_.assign(f.sound, f.sound + kSoundBase);
    }
    speed_->Add(column, f.speed);
    brake_->Add(column, f.command.brake);
    power_->Add(column, f.command.power);
    for (int i = 0; i < f.touchedCount; ++i) {
        const int slot = f.touched[i];
        std::unique_ptr<Series>& series = slots_[slot];
        if (!series) {
            series = std::make_unique<Series>();
            // With markUnwritten_ the lane begins at the value just written, so no step from zero
            // is drawn; otherwise it begins at 0 and the first change shows as a step.
            series->initial = markUnwritten_ ? SlotValue(f, slot) : 0;
        }
        const std::int32_t value = SlotValue(f, slot);
        series->Add(column, value);
        if (slot >= kSoundBase) {
            // Marks are added with OR, so a stop and a loop that fall into the same column are
            // both kept.
            if (value == ats::kSoundStop) series->marks[column] |= kMarkStop;
            if (value == ats::kSoundLoop) series->marks[column] |= kMarkLoop;
            if (value == ats::kSoundPlayOnce) series->marks[column] |= kMarkOnce;
        }
    }
}

bool ChartRecorder::Write(const std::string& path, const std::string& title, std::string& error) {
    // The height goes into the svg element before any lane is drawn, so this sum must use the same
    // lane heights as the drawing loop below.
    int lanes = 0;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (slots_[slot]) lanes += slot < kSoundBase ? kPanelHeight : kSoundHeight;
    }
    const int top = 70;
    const int height = top + kSpeedHeight + kGap + kNotchHeight + kGap + lanes + 60;
    // With neither a planned time nor planned frames, Column puts everything into column 0, so a
    // single column is drawn.
    const int used = plannedRunMs_ > 0 || plannedFrames_ > 0 ? kColumns : 1;
    const bool byTime = plannedRunMs_ > 0;

    // The results of the fprintf calls below are not tested one by one: Commit checks the stream
    // for errors and puts the file in place only if there were none. Returning without Commit
    // removes the temporary file.
    AtomicFile out(path);
    if (!out.ok()) return (error = out.error(), false);
    std::FILE* o = out.get();
    std::fprintf(o,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n",
                 kWidth, height, kWidth, height);
    std::fprintf(o, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(o, "<text x=\"%d\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
                 kLeft, Escape(title).c_str());

    // Legend.
    int lx = kLeft;
    auto legend = [&](const char* shape, const char* label) {
        std::fprintf(o,
                     "<g transform=\"translate(%d,38)\">%s<text x=\"16\" y=\"4\">%s</text></g>\n",
                     lx, shape, label);
        // Estimates the width of the label at 6 pixels a character: "brake notch" has 11, so the
        // next entry starts 22 + 66 = 88 further right.
        lx += 22 + static_cast<int>(std::string(label).size()) * 6;
    };
    legend("<path d=\"M0 0H12\" stroke=\"#222\" stroke-width=\"2\"/>", "speed (km/h)");
    legend("<path d=\"M0 0H12\" stroke=\"#c62828\" stroke-width=\"2\"/>", "brake notch");
    legend("<path d=\"M0 0H12\" stroke=\"#1565c0\" stroke-width=\"2\"/>", "power notch");
    legend("<rect x=\"0\" y=\"-5\" width=\"12\" height=\"10\" fill=\"#f9a825\"/>", "lamp on");
    legend("<path d=\"M0 0H12\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>", "panel value");
    legend("<circle cx=\"6\" cy=\"0\" r=\"4\" fill=\"#2e7d32\"/>", "play once");
    legend("<path d=\"M1 5L6 -5L11 5Z\" fill=\"#0277bd\"/>", "loop");
    legend("<rect x=\"2\" y=\"-4\" width=\"8\" height=\"8\" fill=\"#b71c1c\"/>", "stop");

    // Draws the background and name of a lane; an empty high leaves out both scale labels.
    auto laneFrame = [&](int y, int h, const std::string& label, const std::string& low,
                         const std::string& high) {
        std::fprintf(o,
                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#fafafa\" "
                     "stroke=\"#ddd\"/>\n<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n",
                     kLeft, y, kColumns, h, kLeft - 8, y + h / 2 + 4, Escape(label).c_str());
        if (!high.empty()) {
            std::fprintf(o,
                         "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n"
                         "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n",
                         kLeft + kColumns + 3, y + 8, high.c_str(), kLeft + kColumns + 3, y + h,
                         low.c_str());
        }
    };

    // Speed, with its own axis.
    int y = top;
    double low, high;
    speed_->Range(low, high);
    low = std::min(low, 0.0);
    // A top speed of 87 from 0 gives a step of 50 and an axis up to 100. A train that never moves
    // still gets a span of 10 with a step of 5, so the divisions by high - low below never meet
    // zero.
    const double speedStep = NiceStep(std::max(high - low, 10.0), 4);
    high = std::ceil(std::max(high, low + 10.0) / speedStep) * speedStep;
    laneFrame(y, kSpeedHeight, "speed (km/h)", "", "");
    // The small allowance keeps the top line when repeated addition overshoots high by a rounding
    // error.
    for (double v = low; v <= high + 1e-9; v += speedStep) {
        const double vy = y + kSpeedHeight - (v - low) / (high - low) * kSpeedHeight;
        std::fprintf(o,
                     "<path d=\"M%d %sH%d\" stroke=\"#eee\"/><text x=\"%d\" y=\"%s\" "
                     "text-anchor=\"end\" font-size=\"9\">%s</text>\n",
                     kLeft, Number(vy).c_str(), kLeft + kColumns, kLeft - 4, Number(vy + 3).c_str(),
                     Number(v).c_str());
    }
    std::fprintf(o, "<path d=\"%s\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\"/>\n",
                 speed_->Path(used, low, high, y, kSpeedHeight).c_str());
    y += kSpeedHeight + kGap;

    // Brake and power notches on one scale.
    double blow, bhigh, plow, phigh;
    brake_->Range(blow, bhigh);
    power_->Range(plow, phigh);
    // Including 0 and 1 keeps the range from collapsing when no notch is ever used, and the shared
    // bounds make both lines comparable.
    low = std::min({blow, plow, 0.0});
    high = std::max({bhigh, phigh, 1.0});
    laneFrame(y, kNotchHeight, "notches", Number(low), Number(high));
    std::fprintf(o, "<path d=\"%s\" fill=\"none\" stroke=\"#c62828\" stroke-width=\"2\"/>\n",
                 brake_->Path(used, low, high, y + 4, kNotchHeight - 8).c_str());
    std::fprintf(o, "<path d=\"%s\" fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\"/>\n",
                 power_->Path(used, low, high, y + 4, kNotchHeight - 8).c_str());
    y += kNotchHeight + kGap;

    for (int slot = 0; slot < kAllSlots; ++slot) {
        const Series* s = slots_[slot].get();
        if (s == nullptr) continue;
        const bool isPanel = slot < kSoundBase;
        const int h = isPanel ? kPanelHeight : kSoundHeight;
        const std::string label = isPanel ? "panel[" + std::to_string(slot) + "]"
                                          : "sound[" + std::to_string(slot - kSoundBase) + "]";
        // A slot whose values were all 0 or 1, the starting one included, is drawn as a lamp; a
        // single other value turns the lane into a line.
        if (isPanel && s->lampOnly && (s->initial == 0 || s->initial == 1)) {
            laneFrame(y, h, label, "", "");
            // Bars over the columns in which the lamp is lit, merged into runs.
            double held = s->initial;
            int runStart = -1;
            // Runs one step past the last column, where lit stays false, so that a lamp still on
            // at the end has its bar closed and written.
            for (int c = 0; c <= used; ++c) {
                bool lit = false;
                if (c < used) {
                    // Lit when the lamp was on coming into the column or came on within it, so a
                    // flash shorter than a pixel still shows. On in column 10 and off in column 20
                    // gives one bar over columns 10 to 20, 11 pixels wide.
                    lit = held == 1 || (!std::isnan(s->hi[c]) && s->hi[c] == 1);
                    if (!std::isnan(s->last[c])) held = s->last[c];
                }
                if (lit && runStart < 0) runStart = c;
                if (!lit && runStart >= 0) {
                    std::fprintf(o,
                                 "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                                 "fill=\"#f9a825\"/>\n",
                                 kLeft + runStart, y + 5, std::max(c - runStart, 1), h - 10);
                    runStart = -1;
                }
            }
        } else if (isPanel) {
            s->Range(low, high);
            laneFrame(y, h, label, Number(low), Number(high));
            std::fprintf(o,
                         "<path d=\"%s\" fill=\"none\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>\n",
                         s->Path(used, low, high, y + 3, h - 6).c_str());
        } else {
            laneFrame(y, h, label, "", "");
            // A copy, so adding the first frame's command leaves the recorded series as it was.
            std::vector<std::uint8_t> marks = s->marks;
            // The first frame's command counts too, though it did not change the host's zero.
            const std::int32_t first = firstSound_.empty() ? 2 : firstSound_[slot - kSoundBase];
            if (!markUnwritten_ && !marks.empty()) {
                if (first == ats::kSoundStop) marks[0] |= kMarkStop;
                if (first == ats::kSoundLoop) marks[0] |= kMarkLoop;
                if (first == ats::kSoundPlayOnce) marks[0] |= kMarkOnce;
            }
            const int my = y + h / 2;
            for (int c = 0; c < used; ++c) {
                const int x = kLeft + c;
                // The order of the three tests is the drawing order: where commands share a
                // column, a loop mark lies over a play once mark, and both over a stop.
                if (marks[c] & kMarkStop) {
                    std::fprintf(o,
                                 "<rect x=\"%d\" y=\"%d\" width=\"7\" height=\"7\" "
                                 "fill=\"#b71c1c\"/>\n",
                                 x - 3, my - 3);
                }
                if (marks[c] & kMarkOnce) {
                    std::fprintf(o, "<circle cx=\"%d\" cy=\"%d\" r=\"3.5\" fill=\"#2e7d32\"/>\n", x,
                                 my);
                }
                if (marks[c] & kMarkLoop) {
                    std::fprintf(o, "<path d=\"M%d %dl4.5 -9l4.5 9Z\" fill=\"#0277bd\"/>\n", x - 4,
                                 my + 5);
                }
            }
        }
        y += h;
    }

    // The time axis.
    y += 6;
    std::fprintf(o, "<path d=\"M%d %dH%d\" stroke=\"#444\"/>\n", kLeft, y, kLeft + kColumns);
    const double span = byTime ? plannedRunMs_ / 1000.0 : static_cast<double>(plannedFrames_);
    const double step = NiceStep(span, 8);
    // For 90 s the step is 20, with ticks at 0, 20, 40, 60 and 80. They use the same kColumns - 1
    // scale as Column, so 40 s is drawn at x = 150 + 355.1. The test of span also guards the
    // division.
    for (double v = 0; v <= span + 1e-9 && span > 0; v += step) {
        const double x = kLeft + v / span * (kColumns - 1);
        std::fprintf(o,
                     "<path d=\"M%s %dv5\" stroke=\"#444\"/><text x=\"%s\" y=\"%d\" "
                     "text-anchor=\"middle\">%s</text>\n",
                     Number(x).c_str(), y, Number(x).c_str(), y + 17, Number(v).c_str());
    }
    std::fprintf(o, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
                 kLeft + kColumns / 2, y + 34, byTime ? "run time (s)" : "frame");
    std::fprintf(o, "</svg>\n");
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

}  // namespace atshost
