// Recording the chart: each frame, host call and expectation into the pixel column of its time;
// chart/ draws the lanes from there.
#include "host/outputs/Chart.h"

#include <algorithm>
#include <cmath>

#include "host/outputs/chart/ChartFile.h"
#include "host/outputs/chart/ColumnSeries.h"

namespace atshost {

namespace {

using chart::kCallKey, chart::kCallDoor, chart::kCallOther;
using chart::kColumns;
using chart::kMarkStop, chart::kMarkLoop, chart::kMarkOnce, chart::kMarkOther;
// Each CallGroup's mark.
constexpr std::uint8_t kGroupMarks[] = {kCallKey, kCallDoor, kCallOther};

// Any call but KeyDown gets the second arrow, so this is meant for the two key calls alone.
const char* KeyArrow(Call call) { return call == Call::KeyDown ? "\xE2\x86\x93" : "\xE2\x86\x91"; }

}  // namespace

// slots_ starts as kAllSlots null pointers; Frame makes a slot's series when the slot is first
// touched, so null means never touched.
ChartRecorder::ChartRecorder(const Scenario& scenario, bool markUnwritten)
    : scenario_(scenario),
      markUnwritten_(markUnwritten),
      speed_(std::make_unique<chart::ColumnSeries>()),
      brake_(std::make_unique<chart::ColumnSeries>()),
      power_(std::make_unique<chart::ColumnSeries>()),
      reverser_(std::make_unique<chart::ColumnSeries>()),
      driverBrake_(std::make_unique<chart::ColumnSeries>()),
      driverPower_(std::make_unique<chart::ColumnSeries>()),
      driverReverser_(std::make_unique<chart::ColumnSeries>()),
      slots_(kAllSlots),
      columns_(std::make_unique<chart::ColumnEvents>()) {
    if (markUnwritten_) columns_->written.resize(kAllSlots);
}

ChartRecorder::~ChartRecorder() = default;

// Frames count from 1. With planned 10000, a runMs of 5000 gives the fraction 0.5; with planned 0
// and five frames, frame 3 gives (3 - 1) / (5 - 1), also 0.5. A single frame falls in column 0,
// and the clamp keeps a run that outlasts its plan in the last column.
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
    // Call and Checked are given no time of their own: they record into this column until the next
    // frame moves it.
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
    // Only touched slots are visited, so a column without an entry for a slot means that the slot
    // was not reported there, not that it was 0.
    for (int i = 0; i < f.touchedCount; ++i) {
        const int slot = f.touched[i];
        // A reference, so that the series made below is stored in slots_ itself.
        std::unique_ptr<chart::ColumnSeries>& series = slots_[slot];
        if (!series) {
            series = std::make_unique<chart::ColumnSeries>();
            // The host's arrays start at zero; marked, a slot has no value until written.
            series->initial = markUnwritten_ ? NAN : 0;
            if (markUnwritten_) columns_->written[slot].assign(kColumns, false);
        }
        if (markUnwritten_) columns_->written[slot][column] = true;
        const std::int32_t value = SlotValue(f, slot);
        series->Add(column, value);
        // Marks are or-ed because several frames can share a column: a play once in one frame and
        // a stop in the next leave both kMarkOnce and kMarkStop. kSoundContinue leaves no mark.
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
        // INT32_MAX is left out because adding 1 to it would overflow a signed integer;
        // emergencyNotch_ then keeps its earlier value. A first argument of 8 gives 9.
        case Call::Vehicle:
            // The notch past the highest service notch is the emergency brake.
            if (c.args[0] < INT32_MAX) emergencyNotch_ = c.args[0] + 1;
            break;
        default:
            break;
    }
    // The group's number is the index, so kGroupMarks must keep the order of CallGroup.
    columns_->calls[lastColumn_] |= kGroupMarks[static_cast<int>(row.group)];
    std::string& label = columns_->firstCall[lastColumn_];
    // Cleared only after the switch has compared it, and on every call, so that a call between key
    // down and key up prevents a press.
    keyDownLabel_ = 0;
    // The first call names the column and later ones add only their marks, except that a press
    // replaces the label its key down left.
    if (label.empty() || pressed) {
        label = text;
        if (c.call == Call::KeyDown) keyDownLabel_ = c.line;
    }
}

// A column can be both held and failed, as its expectations are recorded separately. Of several
// failures the first one's line stays, with 0 meaning none yet.
void ChartRecorder::Checked(const Statement& s, const Expectation&, const std::string& failure) {
    if (failure.empty()) {
        columns_->held[lastColumn_] = true;
    } else if (columns_->failedLine[lastColumn_] == 0) {
        columns_->failedLine[lastColumn_] = s.line;
    }
}

bool ChartRecorder::Write(const std::string& path, std::string& error) {
    // The values are matched by position, and the seven series have the same type, so two swapped
    // ones would compile and draw in each other's place.
    const chart::Recorded recorded{scenario_,        markUnwritten_, *speed_,       *brake_,
                                   *power_,          *reverser_,     *driverBrake_, *driverPower_,
                                   *driverReverser_, slots_,         firstSound_,   *columns_,
                                   emergencyNotch_};
    return chart::WriteChart(path, recorded, error);
}

}  // namespace atshost
