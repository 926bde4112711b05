// Reads a scratch trace back (its format: ScratchTrace.h): the layout from its trailer, then each
// part frame by frame, several parts at once on threads of their own. The reader is all inline:
// the CSV writer asks it for every frame of a run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/hosts/SoundModel.h"
#include "host/outputs/ScratchTrace.h"
#include "host/platform/Files.h"

namespace atshost {

// Reads the flags, the trailer and where each part starts (with, last, where the parts end);
// false if the scratch trace is damaged or incomplete.
bool ReadLayout(const FileAtOffsets& file, std::uint8_t& flags, TraceTrailer& t,
                std::vector<std::uint64_t>& parts);

// One part of a scratch trace, read back frame by frame; several parts can be read at once.
class TraceReader {
  public:
    // The part from offset begin to offset end, with the host's actions if actions.
    TraceReader(const FileAtOffsets& file, bool actions, std::uint64_t begin, std::uint64_t end)
        : file_(file), actions_(actions), at_(begin), end_(end) {}
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // Reads the part record into values, which are all zero before: false if it is damaged.
    bool Part(std::int32_t* values) {
        TraceRecord kind;
        std::uint16_t count;
        if (!Read(&kind, sizeof kind) || kind != TraceRecord::Part || !Read(&count, sizeof count) ||
            count > kAllSlots) {
            return (damaged_ = true, false);
        }
        for (int i = 0; i < count; ++i) {
            std::uint16_t slot;
            std::int32_t value;
            if (!Read(&slot, sizeof slot) || !Read(&value, sizeof value) || slot >= kAllSlots) {
                return (damaged_ = true, false);
            }
            values[slot] = value;
        }
        return true;
    }

    // The next frame: false at the end, with damaged() when the file ends inside one. With
    // actions, cells gets the host's action on each sound slot ("" where none): pass the same
    // cells, all empty at first, to every call, as only the cells set before are emptied.
    bool Next(std::int32_t (&head)[6], std::uint16_t& count, std::uint16_t* slots,
              std::int32_t* values, char (*cells)[kActionCellChars]) {
        if (run_ == 0) {
            TraceRecord kind;
            if (!Read(&kind, sizeof kind)) return false;
            if (kind == TraceRecord::Run) {
                if (!haveLast_ || !Read(&run_, sizeof run_) || run_ == 0 ||
                    !Read(&step_, sizeof step_)) {
                    return (damaged_ = true, false);
                }
            } else if (kind != TraceRecord::Frame) {
                return (damaged_ = true, false);
            }
        }
        if (run_ > 0) {
            --run_;
            std::memcpy(head, last_, sizeof head);
            head[0] = last_[0] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(head[0]) + step_);
            count = 0;
            Empty(cells);
            return true;
        }
        if (!Read(head, sizeof head)) return (damaged_ = true, false);
        std::memcpy(last_, head, sizeof head);
        haveLast_ = true;
        if (!Read(&count, sizeof count) || count > kAllSlots) {
            return (damaged_ = true, false);
        }
        for (int i = 0; i < count; ++i) {
            if (!Read(&slots[i], sizeof slots[i]) || !Read(&values[i], sizeof values[i]) ||
                slots[i] >= kAllSlots) {
                return (damaged_ = true, false);
            }
        }
        if (!actions_) return true;
        Empty(cells);
        std::uint16_t events;
        if (!Read(&events, sizeof events)) return (damaged_ = true, false);
        events_ = events;
        for (int i = 0; i < events; ++i) {
            SoundEvent e;
            std::uint8_t action;
            if (!Read(&e.slot, sizeof e.slot) || !Read(&action, sizeof action) ||
                !Read(&e.volume, sizeof e.volume) || e.slot >= ats::kHostArraySize ||
                action >= kSoundActionCount) {
                return (damaged_ = true, false);
            }
            e.action = static_cast<SoundAction>(action);
            const bool wasEmpty = cells[e.slot][0] == '\0';
            FormatSoundEvent(e, cells[e.slot], kActionCellChars);
            if (wasEmpty && cells[e.slot][0] != '\0') filled_[filledCount_++] = e.slot;
        }
        return true;
    }
    // The number of the host's sound actions on the frame Next gave.
    int events() const { return events_; }
    // Takes up to most of the frames that follow in a run, each the last one but later by step
    // (in uint32 arithmetic), as Next would give them; returns how many.
    std::uint32_t TakeRepeats(std::uint32_t most, std::uint32_t& step) {
        const std::uint32_t n = std::min(run_, most);
        run_ -= n;
        step = step_;
        last_[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(last_[0]) + n * step_);
        return n;
    }
    // Whether the part ended inside a record or a run, or could not be read.
    bool damaged() const { return damaged_; }
    // Whether the part has been read to its end.
    bool ended() const { return run_ == 0 && next_ == used_ && at_ == end_; }

  private:
    // Empties the action cells the frame before set, and no others.
    void Empty(char (*cells)[kActionCellChars]) {
        for (int i = 0; i < filledCount_; ++i) cells[filled_[i]][0] = '\0';
        filledCount_ = 0;
        events_ = 0;
    }
    // The frames' small records come out of large reads, not one call each.
    bool Read(void* to, std::size_t size) {
        char* out = static_cast<char*>(to);
        while (size > 0) {
            if (next_ == used_) {
                next_ = 0;
                used_ =
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - at_));
                if (used_ == 0) return false;
                if (!file_.ReadAt(at_, buffer_.data(), used_)) {
                    return (used_ = 0, damaged_ = true, false);
                }
                at_ += used_;
            }
            const std::size_t n = std::min(size, used_ - next_);
            std::memcpy(out, buffer_.data() + next_, n);
            next_ += n;
            out += n;
            size -= n;
        }
        return true;
    }

    const FileAtOffsets& file_;
    bool actions_;
    std::uint64_t at_;   // of the next read
    std::uint64_t end_;  // of the part
    bool damaged_ = false;
    std::int32_t last_[6] = {};  // the last frame's head
    bool haveLast_ = false;
    std::uint32_t run_ = 0;  // frames of a run record still to give
    std::uint32_t step_ = 0;
    int events_ = 0;
    std::uint16_t filled_[ats::kHostArraySize];  // the action cells set on the last frame
    int filledCount_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kScratchBuffer);
    std::size_t next_ = 0;
    std::size_t used_ = 0;
};

}  // namespace atshost
