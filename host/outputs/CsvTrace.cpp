// Sections: frame numbers and times counted up as text; a line's tail kept from line to line;
// the lines of one part; the whole trace, its parts made on several threads.
//
// A day's drive is millions of lines, most of which repeat the last but for their time: the
// writer is tuned to make such a line with a few fixed-size copies (measured: bench.sh's
// host trace/plain), which is why it formats its own numbers rather than calling printf.
#include "host/outputs/CsvTrace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "host/outputs/ScratchTraceReader.h"
#include "host/platform/Files.h"
#include "host/platform/PartWriter.h"
#include "host/platform/Progress.h"
#include "host/scenario/Scenario.h"

namespace atshost {

namespace {

constexpr std::size_t kMostPerNumber = 32;  // an int64 or a float, with room to spare

// The frame numbers 1, 2, 3, ... as decimal text and a comma, counted up in place: the first
// cell of a line costs an increment of its last digits and a copy of a fixed size, not a
// conversion. The text starts the array, which has room for a uint64's digits.
class FrameNumberText {
  public:
    static constexpr std::size_t kRoom = 24;

    void Set(std::uint64_t number) {
        digits_ = static_cast<int>(std::to_chars(text_, text_ + kRoom, number).ptr - text_);
        text_[digits_] = ',';
    }
    void Next() {
        int i = digits_ - 1;
        for (; i >= 0 && text_[i] == '9'; --i) text_[i] = '0';
        if (i >= 0) {
            ++text_[i];
            return;
        }
        // All nines became zeros: a 1 goes in front, the rest and the comma move along.
        std::memmove(text_ + 1, text_, static_cast<std::size_t>(digits_) + 1);
        text_[0] = '1';
        ++digits_;
    }
    const char* room() const { return text_; }  // kRoom bytes, of which the first size() count
    std::size_t size() const { return static_cast<std::size_t>(digits_) + 1; }

  private:
    static_assert(kRoom > std::numeric_limits<std::uint64_t>::digits10 + 2);
    char text_[kRoom] = {'0', ','};
    int digits_ = 1;
};

// A line's time as decimal text; along a run it is counted up in place by the run's step, so
// that a line costs the step's addition to the last digits and a copy of a fixed size, not a
// conversion. Times that are negative, or would pass the int32 range, are converted.
class TimeText {
  public:
    static constexpr std::size_t kRoom = 16;  // an int32's sign and digits, rounded up

    void Set(std::int32_t time) {
        time_ = time;
        digits_ = static_cast<int>(std::to_chars(text_, text_ + kRoom, time).ptr - text_);
    }
    // The time later by step, in uint32 arithmetic as the scratch trace counts.
    void Add(std::uint32_t step) {
        const auto later = static_cast<std::int32_t>(static_cast<std::uint32_t>(time_) + step);
        if (time_ < 0 || later < time_ || step > kMostAdded) return Set(later);
        time_ = later;
        for (int i = digits_ - 1; step != 0; --i) {
            if (i < 0) {  // a carry past the first digit: a digit more in front
                std::memmove(text_ + 1, text_, static_cast<std::size_t>(digits_));
                text_[0] = '0';
                ++digits_;
                i = 0;
            }
            const std::uint32_t sum = static_cast<std::uint32_t>(text_[i] - '0') + step;
            text_[i] = static_cast<char>('0' + sum % 10);
            step = sum / 10;
        }
    }
    const char* room() const { return text_; }  // kRoom bytes, of which the first size() count
    std::size_t size() const { return static_cast<std::size_t>(digits_); }

  private:
    static constexpr std::uint32_t kMostAdded = 1000000;  // larger steps are converted
    static_assert(kRoom > std::numeric_limits<std::int32_t>::digits10 + 2);
    char text_[kRoom] = {'0'};
    std::int32_t time_ = 0;
    int digits_ = 1;
};

// The most a line takes after its speed: four fields and a value per slot, an action cell per
// sound slot, each after a comma, and the newline.
constexpr std::size_t kMostRestChars =
    (4 + kAllSlots) * (1 + kMostPerNumber) + ats::kHostArraySize * (1 + kActionCellChars) + 1;
constexpr std::size_t kSpeedRoom = 1 + kMostPerNumber;  // the speed cell and its comma
// Most lines end within this many bytes after their time: those are copied as a block of this
// fixed size, a few wide moves, and the bytes past the line's end are overwritten by the next.
constexpr std::size_t kShortTail = 128;
constexpr std::size_t kMostLineChars =
    FrameNumberText::kRoom + TimeText::kRoom + std::max(kShortTail, kSpeedRoom + kMostRestChars);
static_assert(kMostLineChars <= PartWriter::kBlockBytes);

// The cells of a line after its time, kept from line to line, since most lines repeat the last
// one's speed, handles and slots: the speed ends where the rest begins, so the two are one copy.
class LineTail {
  public:
    void Speed(float speed) {
        char cell[kSpeedRoom];
        cell[0] = ',';
        const std::size_t size =
            static_cast<std::size_t>(std::to_chars(cell + 1, cell + sizeof cell, speed).ptr - cell);
        start_ = kSpeedRoom - size;
        std::memcpy(text_.data() + start_, cell, size);
    }
    char* rest() { return text_.data() + kSpeedRoom; }
    void RestEnds(const char* end) { end_ = static_cast<std::size_t>(end - text_.data()); }

    // Copies the tail to at, which has room for kMostLineChars; returns its end there.
    char* CopyTo(char* at) const {
        const std::size_t size = end_ - start_;
        if (size <= kShortTail) {
            std::memcpy(at, text_.data() + start_, kShortTail);
        } else {
            std::memcpy(at, text_.data() + start_, size);
        }
        return at + size;
    }

  private:
    std::vector<char> text_ = std::vector<char>(kSpeedRoom + kMostRestChars + kShortTail);
    std::size_t start_ = kSpeedRoom;
    std::size_t end_ = kSpeedRoom;
};

// The cells of a line after its speed, newline included, written at rest (room for
// kMostRestChars); returns their end.
char* FormatRest(char* rest, const std::int32_t (&head)[6], const std::int32_t* values,
                 const bool* written, bool markUnwritten, const std::vector<int>& valueSlots,
                 const std::vector<int>& actionSlots, const char (*cells)[kActionCellChars]) {
    auto cell = [&](auto value) {
        *rest++ = ',';
        rest = std::to_chars(rest, rest + kMostPerNumber, value).ptr;
    };
    for (int field = 2; field < 6; ++field) cell(head[field]);
    for (const int slot : valueSlots) {
        if (markUnwritten && !written[slot]) {
            *rest++ = ',';
        } else {
            cell(values[slot]);
        }
    }
    for (const int slot : actionSlots) {
        *rest++ = ',';
        for (const char* c = cells[slot]; *c != '\0'; ++c) *rest++ = *c;
    }
    *rest++ = '\n';
    return rest;
}

// The value and action columns of a trace, in order, so that a line costs its cells and not a
// pass over every slot.
struct TraceColumns {
    std::vector<int> valueSlots, actionSlots;
    bool markUnwritten;
};

// Makes the lines of one part, its frames first to last, straight into the writer's blocks (a
// line is made in place, in a block with room for the longest line); false if the part is
// damaged.
bool FormatPart(TraceReader& in, std::uint64_t first, std::uint64_t last,
                const TraceColumns& columns, PartWriter::Blocks& out) {
    std::uint16_t slots[kAllSlots];
    std::int32_t changes[kAllSlots];
    std::int32_t head[6];
    std::uint16_t count;
    char cells[ats::kHostArraySize][kActionCellChars] = {};
    std::int32_t values[kAllSlots] = {};
    bool written[kAllSlots] = {};
    if (!in.Part(values)) return false;
    const bool markUnwritten = columns.markUnwritten;
    const bool anyActions = !columns.actionSlots.empty();
    FrameNumberText frameText;
    frameText.Set(first - 1);
    LineTail tail;
    // What the tail was made from. Most frames repeat the last one's speed, handles and slots,
    // and the float and integer formatting of those cells is most of a line's cost: they are
    // formatted again only when they may have changed, and on a speed ramp only the speed.
    bool haveTail = false;
    std::int32_t tailHead[6] = {};
    bool tailWritten = false;  // whether a slot was written on the tail's frame
    bool tailActed = false;    // whether the host acted on a sound on the tail's frame
    std::uint64_t frame = first;
    // A line per frame: frame number, time, and the tail.
    TimeText timeText;
    auto line = [&] {
        frameText.Next();
        char* at = out.Room(kMostLineChars);
        std::memcpy(at, frameText.room(), FrameNumberText::kRoom);
        at += frameText.size();
        std::memcpy(at, timeText.room(), TimeText::kRoom);
        at += timeText.size();
        out.Wrote(tail.CopyTo(at));
    };
    while (frame <= last) {
        if (!in.Next(head, count, slots, changes, cells)) break;
        if (markUnwritten && tailWritten) std::memset(written, 0, sizeof written);
        for (int i = 0; i < count; ++i) {
            values[slots[i]] = changes[i];
            written[slots[i]] = true;
        }
        const bool acted = in.events() != 0;
        if (!haveTail || head[1] != tailHead[1]) {
            float speed;
            std::memcpy(&speed, &head[1], sizeof speed);
            tail.Speed(speed);
        }
        // The rest changes with the handles, a slot written, an unwritten mark, an action cell.
        const bool sameRest = haveTail && count == 0 && (!markUnwritten || !tailWritten) &&
                              (!anyActions || (!acted && !tailActed)) && head[2] == tailHead[2] &&
                              head[3] == tailHead[3] && head[4] == tailHead[4] &&
                              head[5] == tailHead[5];
        if (!sameRest) {
            tail.RestEnds(FormatRest(tail.rest(), head, values, written, markUnwritten,
                                     columns.valueSlots, columns.actionSlots, cells));
        }
        haveTail = true;
        std::copy(std::begin(head), std::end(head), tailHead);
        tailWritten = count != 0;
        tailActed = acted;
        timeText.Set(head[0]);
        line();
        ++frame;
        // The frames of a run that repeat this one but for their time have its tail too, unless
        // this one wrote a slot (its marks differ) or had an action cell; they are written here,
        // a frame number, a time and a copy each.
        if ((markUnwritten && tailWritten) || (anyActions && tailActed)) continue;
        std::uint32_t step;
        const auto most = static_cast<std::uint32_t>(last + 1 - frame);
        const std::uint32_t repeats = in.TakeRepeats(most, step);
        for (std::uint32_t k = 0; k < repeats; ++k) {
            timeText.Add(step);
            line();
        }
        frame += repeats;
    }
    return frame == last + 1 && in.ended() && !in.damaged();
}

}  // namespace

bool WriteTrace(const std::string& scratchPath, const std::string& csvPath, bool markUnwritten,
                bool showProgress, std::string& error) {
    const FileAtOffsets scratch(scratchPath);
    std::uint8_t flags = 0;
    TraceTrailer trailer;
    std::vector<std::uint64_t> parts;
    if (!ReadLayout(scratch, flags, trailer, parts)) {
        return (error = scratchPath + ": the scratch trace is damaged or incomplete", false);
    }
    const bool actions = (flags & kTraceActions) != 0;
    const std::uint64_t frames = trailer.frames;
    bool column[kAllSlots];
    for (int slot = 0; slot < kAllSlots; ++slot) column[slot] = trailer.column[slot] != 0;
    std::string header =
        std::string("frame,time,speed,brake,power,reverser,") + kConstantSpeedColumn;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (column[slot]) header += "," + SlotColumnName(slot);
    }
    // What the host did, only for the slots the plug-in changed, as the value columns.
    bool actionColumn[ats::kHostArraySize] = {};
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        actionColumn[slot] = trailer.acted[slot] != 0 && column[kSoundBase + slot];
        if (actionColumn[slot]) header += ",sound[" + std::to_string(slot) + "] host";
    }
    header += '\n';
    TraceColumns columns{{}, {}, markUnwritten};
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (column[slot]) columns.valueSlots.push_back(slot);
    }
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        if (actionColumn[slot]) columns.actionSlots.push_back(slot);
    }
    std::FILE* o = OpenStream(csvPath, "wb");
    if (o == nullptr) {
        return (error = csvPath + ": cannot write the trace: " + std::strerror(errno), false);
    }
    // The header is the CSV's first part, then come the frames' parts.
    const auto make = [&](std::uint64_t part, PartWriter::Blocks& out) {
        if (part == 0) return (out.Put(header.data(), header.size()), true);
        const std::uint64_t k = part - 1;
        TraceReader in(scratch, actions, parts[k], parts[k + 1]);
        return FormatPart(in, k * kPartFrames + 1, std::min(frames, (k + 1) * kPartFrames), columns,
                          out);
    };
    Progress progress(showProgress, frames, "writing the trace,");
    std::string reason;
    const PartWriter::Outcome outcome = PartWriter::Write(
        o, parts.size(), make,
        [&](std::uint64_t part) {
            if (part > 0) progress.Frame((part - 1) * kPartFrames);
        },
        reason);
    const bool closed = std::fclose(o) == 0;
    if (!closed && reason.empty()) reason = std::strerror(errno);
    switch (outcome) {
        case PartWriter::Outcome::Interrupted:
            return (error = "interrupted", false);
        case PartWriter::Outcome::WriteFailed:
            return (error = csvPath + ": cannot write the trace: " + reason, false);
        case PartWriter::Outcome::Unmade:
            return (error = scratchPath + ": the scratch trace is damaged", false);
        case PartWriter::Outcome::Written:
            break;
    }
    if (!closed) return (error = csvPath + ": cannot write the trace: " + reason, false);
    return true;
}

}  // namespace atshost
