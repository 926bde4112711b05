/*
 * Reads a CSV trace back and replays it into a Recording, as if the run were being played again.
 * TraceRows checks the header when constructed, and its Next then loads one row and checks its
 * cell count and frame number. TraceFeeder's Row turns the loaded row into calls on the Recording,
 * so it must be called once after each successful Next. The two share the row's cells and the
 * column list, whose entries match by position. Errors name the file and line.
 */
#include "host/outputs/page/TraceInput.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

#include "host/hosts/SoundModel.h"
#include "host/outputs/CsvTrace.h"

namespace atshost::page {

namespace {

// The columns every trace starts with, in order.
constexpr std::string_view kLeadingColumns[] = {"frame", "time",     "speed",        "brake",
                                                "power", "reverser", kConstantSpeedColumn};
// Parallel to kLeadingColumns. The assertion below compares only the lengths, so the order must be
// kept in step by hand.
constexpr ColumnKind kLeadingKinds[] = {
    ColumnKind::Frame, ColumnKind::Time,     ColumnKind::Speed,        ColumnKind::Brake,
    ColumnKind::Power, ColumnKind::Reverser, ColumnKind::ConstantSpeed};
static_assert(std::size(kLeadingColumns) == std::size(kLeadingKinds));
constexpr std::string_view kHostSuffix = " host";

// Every comma separates, with no quoting. "a,,b" gives three cells, the middle one empty, and an
// empty row gives one empty cell. The cells are views into row and last only as long as its text.
void Split(std::string_view row, std::vector<std::string_view>& cells) {
    cells.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = row.find(',', start);
        // On the last cell comma is npos, and substr cuts the oversized length to what remains.
        cells.push_back(row.substr(start, comma - start));
        if (comma == std::string_view::npos) return;
        start = comma + 1;
    }
}

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Trailing characters fail as well as bad or out-of-range numbers: "12x", " 5", "+5" and an
    // empty cell are all refused.
    return ec == std::errc() && ptr == end && !text.empty();
}

// "panel[12]" or "sound[7]": the slot, 0 to 511; false for any other name.
bool SlotOf(std::string_view name, int& slot) {
    for (const auto& [array, base] : {std::pair{std::string_view("panel["), 0},
                                      std::pair{std::string_view("sound["), kSoundBase}}) {
        if (!name.starts_with(array) || !name.ends_with(']')) continue;
        int index = 0;
        // For "sound[7]" this takes 8 - 6 - 1 = 1 character after the bracket, "7", and the slot
        // becomes kSoundBase + 7. "panel[]" leaves an empty text, which ParseWhole refuses.
        if (!ParseWhole(name.substr(array.size(), name.size() - array.size() - 1), index) ||
            index < 0 || index >= ats::kHostArraySize) {
            return false;
        }
        slot = base + index;
        return true;
    }
    return false;
}

bool ParseSpeed(std::string_view text, float& speed) {
    if (text == "nan") return (speed = std::numeric_limits<float>::quiet_NaN(), true);
    if (text == "inf") return (speed = std::numeric_limits<float>::infinity(), true);
    if (text == "-inf") return (speed = -std::numeric_limits<float>::infinity(), true);
    return ParseWhole(text, speed);
}

// A host cell's action from its first word, as FormatSoundEvent writes them.
bool ActionOf(std::string_view text, SoundAction& action) {
    // Without a space, find gives npos and the whole cell is the word, so a bare "stop" works like
    // the first word of "loop 0.25".
    const std::string_view word = text.substr(0, text.find(' '));
    if (word == "loop") return (action = SoundAction::StartLoop, true);
    if (word == "once") return (action = SoundAction::PlayOnce, true);
    if (word == "stop") return (action = SoundAction::Stop, true);
    if (word == "volume") return (action = SoundAction::ChangeVolume, true);
    if (word == "value") return (action = SoundAction::NotACommand, true);
    return false;
}

}  // namespace

std::string ShownCell(std::string_view cell) {
    return cell.empty() ? std::string("(not written)") : std::string(cell);
}

// Callers must check ok() afterwards: on a bad header the constructor returns early, with the
// columns only partly filled.
TraceRows::TraceRows(std::string path) : path_(std::move(path)), file_(OpenStream(path_, "rb")) {
    if (!file_) {
        error_ = path_ + ": cannot read the trace";
        return;
    }
    std::string header;
    if (!ReadLine(file_.get(), header)) {
        Fail("the file is empty, not a trace written by atshost run");
        return;
    }
    std::vector<std::string_view> cells;
    Split(header, cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string_view name = cells[i];
        // Copied, because the cells are views into the local header line.
        names_.emplace_back(name);
        if (i < std::size(kLeadingColumns)) {
            // A trace written before the constant-speed column had its name calls it otherwise.
            const bool older = kLeadingKinds[i] == ColumnKind::ConstantSpeed &&
                               name == kOldConstantSpeedColumn;
            if (name != kLeadingColumns[i] && !older) {
                Fail("column " + std::to_string(i + 1) + " is '" + std::string(name) + "', not '" +
                     std::string(kLeadingColumns[i]) + "': not a trace written by atshost run");
                return;
            }
            columns_.push_back({kLeadingKinds[i]});
            continue;
        }
        const bool host = name.ends_with(kHostSuffix);
        int slot = 0;
        // "sound[7] host" loses its suffix before SlotOf sees it. A panel slot with the suffix is
        // refused, since only sound slots have host actions.
        if (!SlotOf(host ? name.substr(0, name.size() - kHostSuffix.size()) : name, slot) ||
            (host && slot < kSoundBase)) {
            Fail("column " + std::to_string(i + 1) + " is '" + std::string(name) +
                 "', not a slot's (panel[I], sound[I] or sound[I] host)");
            return;
        }
        // A host column's slot is stored from 0, ready for Recording::HostAction, while a value
        // column keeps the combined number that Recording::Slot takes.
        columns_.push_back(
            {host ? ColumnKind::HostAction : ColumnKind::Slot, host ? slot - kSoundBase : slot});
    }
    // The loop checks only the columns that are present, so a header cut short, such as
    // "frame,time", is caught here.
    if (columns_.size() < std::size(kLeadingColumns)) {
        Fail("the first line names " + std::to_string(columns_.size()) +
             " columns, not a trace's: frame,time,speed,brake,power,reverser,reserved, ...");
    }
}

// Returns false in every case, so that callers can return its result directly; only the first
// error is kept.
bool TraceRows::Fail(const std::string& what) {
    // The header is line 1, row k line k + 1.
    if (error_.empty()) error_ = path_ + ":" + std::to_string(rows_ + 1) + ": " + what;
    return false;
}

// False means either the end of the trace or an error; ok() tells which.
bool TraceRows::Next() {
    if (!ok()) return false;
    if (!ReadLine(file_.get(), line_)) {
        if (std::ferror(file_.get())) return Fail("cannot read further");
        return false;
    }
    ++rows_;
    Split(line_, cells_);
    if (cells_.size() != columns_.size()) {
        return Fail(std::to_string(cells_.size()) + " cells where the first line names " +
                    std::to_string(columns_.size()) + " columns");
    }
    std::uint64_t frame = 0;
    // Requires frames 1, 2, 3 and so on without gaps, the numbering that Recording's clock runs
    // and speed buckets are computed from.
    if (!ParseWhole(cells_[0], frame) || frame != rows_) {
        return Fail("frame '" + std::string(cells_[0]) + "' where frame " + std::to_string(rows_) +
                    " comes next");
    }
    return true;
}

TraceFeeder::TraceFeeder(Recording& recording, const TraceRows& rows)
    : r_(recording), rows_(rows), previous_(rows.columns().size()) {
    // A trace does not tell what the arrays held before its first row, so this keeps
    // Recording::Slot from adding a zero at frame 0.
    r_.arraysKnownBefore = false;
}

// On false, error is set and the cells before the bad one have already reached the recording, so
// the recording is incomplete.
bool TraceFeeder::Row(std::string& error) {
    const std::uint64_t frame = rows_.rows();
    const std::vector<std::string_view>& cells = rows_.cells();
    const std::vector<TraceColumn>& columns = rows_.columns();
    auto bad = [&](std::size_t i, const char* what) {
        error = rows_.path() + ":" + std::to_string(frame + 1) + ": column " + rows_.names()[i] +
                ": '" + std::string(cells[i]) + "' is not " + what;
        return false;
    };
    ats::HandleCommand command{};
    // In the order of the handle kinds in ColumnKind, as the subtraction of Brake below needs.
    std::int32_t* const handles[] = {&command.brake, &command.power, &command.reverser,
                                     &command.constantSpeed};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TraceColumn& c = columns[i];
        const std::string_view cell = cells[i];
        // Only what changed since the row before is read again; the clock, the speed's buckets
        // and the handles take every frame.
        const bool changed = frame == 1 || cell != previous_[i];
        // A copy is needed, because the cell is a view into a line that the next row replaces.
        if (changed) previous_[i].assign(cell);
        switch (c.kind) {
            case ColumnKind::Frame:
                break;
            case ColumnKind::Time: {
                std::int32_t time = 0;
                if (!ParseWhole(cell, time)) return bad(i, "a time in milliseconds");
                r_.Clock(frame, time);
                break;
            }
            case ColumnKind::Speed:
                // An unchanged cell leaves speed_ from the earlier row in place, and that value is
                // still fed to the buckets.
                if (changed && !ParseSpeed(cell, speed_)) return bad(i, "a speed");
                r_.Speed(frame, speed_);
                break;
            case ColumnKind::Brake:
            case ColumnKind::Power:
            case ColumnKind::Reverser:
            case ColumnKind::ConstantSpeed: {
                const int h = static_cast<int>(c.kind) - static_cast<int>(ColumnKind::Brake);
                // Parsed on every row, changed or not, because command starts from zero each time.
                if (!ParseWhole(cell, *handles[h])) return bad(i, "a 32-bit integer");
                break;
            }
            case ColumnKind::Slot: {
                if (!changed) break;
                std::int32_t value = 0;
                if (cell.empty()) {
                    // An empty cell shows that the trace was written with unwritten slots marked,
                    // so the recording takes on that setting, which the page reports as "marked".
                    r_.markUnwritten = true;
                    r_.Slot(c.slot, frame, kNoValue);
                } else if (!ParseWhole(cell, value)) {
                    return bad(i, "a 32-bit integer");
                } else {
                    r_.Slot(c.slot, frame, value);
                }
                break;
            }
            case ColumnKind::HostAction: {
                // The changed flag is not consulted here: the same text on two frames running
                // means two actions. An empty cell means that the host did nothing on this frame.
                if (cell.empty()) break;
                SoundAction action;
                if (!ActionOf(cell, action)) return bad(i, "a host's sound action");
                r_.HostAction(c.slot, frame, action, cell);
                break;
            }
        }
    }
    // Comes after the loop, since the four handles arrive from separate columns.
    r_.Handles(frame, command);
    return true;
}

}  // namespace atshost::page
