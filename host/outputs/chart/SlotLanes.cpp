// A lane per slot the plug-in changed, named as the scenario names it: a panel slot that only
// held 0 and 1 as a lamp's bars while lit, any other panel slot as a line between its lowest and
// highest value, a sound slot as a mark per command, each command at its own height; with unwritten
// slots marked, the frames the plug-in left a slot alone hatched.
#include <cmath>
#include <vector>

#include "abi/HostRecords.h"
#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"
#include "host/run/FrameView.h"

namespace atshost::chart {

namespace {

constexpr int kLampHeight = 30;
constexpr int kValueHeight = 44;
constexpr int kSoundHeight = 30;
constexpr int kLampMargin = 5;    // between a lamp's bar and its lane's edges
constexpr int kValueMargin = 4;   // as for a value's line
constexpr int kHatchMargin = 2;   // as for the hatching
constexpr int kRangeGap = 3;      // between the lane and its range's texts on the right
constexpr int kHighBaseline = 9;  // the highest value's text this far below the lane's top
constexpr int kLowBaseline = 2;   // the lowest's this far above its bottom
// The rows of a sound lane's marks from its middle: stops above, loops below, play-once and
// other values on it.
constexpr int kStopRise = 12;
constexpr int kLoopDrop = 13;

int SlotLaneHeight(int slot, const ColumnSeries& s) {
    return slot >= kSoundBase ? kSoundHeight : s.lampOnly ? kLampHeight : kValueHeight;
}

// The frames on which the plug-in left the slot alone are hatched, not drawn as values: from a
// column with frames none wrote the slot in, over the columns without frames after it.
template <typename Gap>
void UnwrittenHatching(const LaneCanvas& c, int y, int h, Gap gap) {
    const ColumnEvents& cols = c.r.columns;
    for (int column = 0; column < c.end;) {
        if (!gap(column)) {
            ++column;
            continue;
        }
        int e = column;
        while (e < c.end && (gap(e) || !cols.frames[e])) ++e;
        std::fprintf(c.out,
                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" "
                     "fill=\"url(#unwritten)\"/>\n",
                     X(column), y + kHatchMargin, e - column, h - 2 * kHatchMargin);
        column = e;
    }
}

// Bars over the columns in which the lamp is lit, merged into runs.
template <typename Gap>
void LampBars(const LaneCanvas& c, const ColumnSeries& s, int y, int h, Gap gap) {
    double held = s.initial;
    int runStart = -1;
    for (int column = 0; column <= c.end; ++column) {
        bool lit = false;
        if (column < c.end) {
            if (gap(column)) held = NAN;
            lit = !gap(column) && (held == 1 || (!std::isnan(s.hi[column]) && s.hi[column] == 1));
            if (!std::isnan(s.last[column])) held = s.last[column];
        }
        if (lit && runStart < 0) runStart = column;
        if (!lit && runStart >= 0) {
            std::fprintf(
                c.out, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#f9a825\"/>\n",
                X(runStart), y + kLampMargin, std::max(column - runStart, 1), h - 2 * kLampMargin);
            runStart = -1;
        }
    }
}

// The value as a line between its lowest and highest, which are written right of the lane.
template <typename Gap>
void ValueLine(const LaneCanvas& c, const ColumnSeries& s, int y, int h, Gap gap) {
    double low = 0, high = 0;
    s.Range(low, high);
    std::fprintf(c.out,
                 "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n"
                 "<text x=\"%d\" y=\"%d\" font-size=\"9\" fill=\"#777\">%s</text>\n",
                 kLeft + kLaneWidth + kRangeGap, y + kHighBaseline, Number(high).c_str(),
                 kLeft + kLaneWidth + kRangeGap, y + h - kLowBaseline, Number(low).c_str());
    std::fprintf(
        c.out, "<path d=\"%s\" fill=\"none\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>\n",
        StepPath(s, c.end, low, high, y + kValueMargin, h - 2 * kValueMargin, gap).c_str());
}

// The commands of a sound slot, each at its own height, so that none hides another in the same
// column: stops above, play-once and other values in the middle, loops below.
void SoundMarks(const LaneCanvas& c, const ColumnSeries& s, int slot, int y, int h) {
    std::vector<std::uint8_t> marks = s.marks;
    // The first frame's command counts too, though it did not change the host's zero.
    const std::int32_t first =
        c.r.firstSound.empty() ? ats::kSoundContinue : c.r.firstSound[slot - kSoundBase];
    if (!c.r.markUnwritten && !marks.empty()) {
        if (first == ats::kSoundStop) marks[0] |= kMarkStop;
        if (first == ats::kSoundLoop) marks[0] |= kMarkLoop;
        if (first == ats::kSoundPlayOnce) marks[0] |= kMarkOnce;
    }
    const int my = y + h / 2;
    for (int column = 0; column < c.end; ++column) {
        const int x = X(column);
        if (marks[column] & kMarkStop) {
            std::fprintf(c.out,
                         "<rect x=\"%d\" y=\"%d\" width=\"7\" height=\"7\" fill=\"#b71c1c\"/>\n",
                         x - 3, my - kStopRise);
        }
        if (marks[column] & kMarkOnce) {
            std::fprintf(c.out, "<circle cx=\"%d\" cy=\"%d\" r=\"3.5\" fill=\"#2e7d32\"/>\n", x,
                         my);
        }
        if (marks[column] & kMarkOther) {
            std::fprintf(c.out, "<path d=\"M%d %dl4 4l-4 4l-4 -4Z\" fill=\"#757575\"/>\n", x,
                         my - 4);
        }
        if (marks[column] & kMarkLoop) {
            std::fprintf(c.out, "<path d=\"M%d %dl4 -8l4 8Z\" fill=\"#0277bd\"/>\n", x - 4,
                         my + kLoopDrop);
        }
    }
}

}  // namespace

int SlotLanesHeight(const Recorded& r) {
    int height = 0;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (r.slots[slot]) height += SlotLaneHeight(slot, *r.slots[slot]);
    }
    return height;
}

int DrawSlotLanes(const LaneCanvas& c, int y) {
    const ColumnEvents& cols = c.r.columns;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const ColumnSeries* s = c.r.slots[slot].get();
        if (s == nullptr) continue;
        const bool named = !c.r.scenario.slotNames[slot].empty();
        const std::string label = named ? c.r.scenario.slotNames[slot] : SlotColumnName(slot);
        auto gap = [&](int column) {
            return c.r.markUnwritten && cols.frames[column] && !cols.written[slot][column];
        };
        const int h = SlotLaneHeight(slot, *s);
        LaneFrame(c.out, y, h, label, named ? SlotColumnName(slot) : "");
        UnwrittenHatching(c, y, h, gap);
        if (slot >= kSoundBase) {
            SoundMarks(c, *s, slot, y, h);
        } else if (s->lampOnly) {
            LampBars(c, *s, y, h, gap);
        } else {
            ValueLine(c, *s, y, h, gap);
        }
        y += h;
    }
    return y + kGap;
}

}  // namespace atshost::chart
