#include "host/outputs/TraceRecorder.h"

#include <cerrno>
#include <cstring>

#include "host/platform/Files.h"

namespace atshost {

TraceRecorder::TraceRecorder(const std::string& scratchPath, bool actions)
    : path_(scratchPath), actions_(actions), file_(OpenStream(scratchPath, "wb")) {
    if (file_ == nullptr) {
        error_ = scratchPath + ": cannot write the scratch trace: " + std::strerror(errno);
        return;
    }
    const std::uint8_t flags = actions ? kTraceActions : 0;
    Put(&flags, sizeof flags);
}

TraceRecorder::~TraceRecorder() {
    if (file_ == nullptr) return;
    Flush();
    std::fclose(file_);
}

// Nearly every frame of a drive repeats the last but for its time: that case is told apart here,
// from the recording of a frame, so that it needs none of the registers the recording saves.
void TraceRecorder::Frame(const FrameView& f) {
    std::int32_t speed;
    std::memcpy(&speed, &f.speed, sizeof speed);
    const bool quiet = f.touchedCount == 0 && (!actions_ || f.soundEventCount == 0);
    // A part's first frame is a frame record, whatever it repeats.
    if (partLeft_ != 0 && quiet && Repeats(f.time, speed, f.command)) {
        --partLeft_;
        return;
    }
    Record(f);
}

void TraceRecorder::Record(const FrameView& f) {
    if (partLeft_ == 0) StartPart();
    --partLeft_;
    const ats::HandleCommand& c = f.command;
    std::int32_t speed;
    std::memcpy(&speed, &f.speed, sizeof speed);
    EndRun();
    const std::int32_t head[6] = {f.time, speed, c.brake, c.power, c.reverser, c.constantSpeed};
    std::memcpy(last_, head, sizeof head);
    haveLast_ = true;
    std::uint16_t count = static_cast<std::uint16_t>(f.touchedCount);
    PutKind(TraceRecord::Frame);
    Put(head, sizeof head);
    Put(&count, sizeof count);
    for (int i = 0; i < f.touchedCount; ++i) {
        const std::uint16_t slot = f.touched[i];
        const std::int32_t value = SlotValue(f, slot);
        Put(&slot, sizeof slot);
        Put(&value, sizeof value);
        trailer_.column[slot] = 1;
        values_[slot] = value;
    }
    if (!actions_) return;
    const std::uint16_t events = static_cast<std::uint16_t>(f.soundEventCount);
    Put(&events, sizeof events);
    for (int i = 0; i < f.soundEventCount; ++i) {
        const SoundEvent& e = f.soundEvents[i];
        const std::uint8_t action = static_cast<std::uint8_t>(e.action);
        Put(&e.slot, sizeof e.slot);
        Put(&action, sizeof action);
        Put(&e.volume, sizeof e.volume);
        if (e.slot < ats::kHostArraySize) trailer_.acted[e.slot] = 1;
    }
}

bool TraceRecorder::Write(std::string& error) {
    EndRun();
    Put(parts_.data(), parts_.size() * sizeof parts_[0]);
    trailer_.frames = parts_.size() * kPartFrames - partLeft_;
    trailer_.mark = kTrailerMark;
    Put(trailer_.column, sizeof trailer_.column);
    Put(trailer_.acted, sizeof trailer_.acted);
    Put(&trailer_.frames, sizeof trailer_.frames);
    Put(&trailer_.mark, sizeof trailer_.mark);
    Flush();
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (written && closed) return true;
    return (error = path_ + ": cannot write the scratch trace: " + std::strerror(errno), false);
}

// Before the part's first frame, which is a frame record.
void TraceRecorder::StartPart() {
    EndRun();
    partLeft_ = kPartFrames;
    haveLast_ = false;
    parts_.push_back(flushed_ + used_);
    PutKind(TraceRecord::Part);
    std::uint16_t count = 0;
    for (const std::int32_t value : values_) count += value != 0;
    Put(&count, sizeof count);
    for (std::uint16_t slot = 0; slot < kAllSlots; ++slot) {
        if (values_[slot] == 0) continue;
        Put(&slot, sizeof slot);
        Put(&values_[slot], sizeof values_[slot]);
    }
}

// Whether a frame with nothing touched and no actions extends the current run.
bool TraceRecorder::Repeats(std::int32_t time, std::int32_t speed, const ats::HandleCommand& c) {
    // Nearly every frame repeats: one test for the five fields, not a branch each.
    const auto differs = static_cast<std::uint32_t>((speed ^ last_[1]) | (c.brake ^ last_[2]) |
                                                    (c.power ^ last_[3]) | (c.reverser ^ last_[4]) |
                                                    (c.constantSpeed ^ last_[5]));
    if (!haveLast_ || differs != 0) return false;
    const std::uint32_t step =
        static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(last_[0]);
    if (run_ > 0 && (step != step_ || run_ == kLongestRun)) return false;
    step_ = step;
    ++run_;
    last_[0] = time;
    return true;
}

void TraceRecorder::EndRun() {
    if (run_ == 0) return;
    PutKind(TraceRecord::Run);
    Put(&run_, sizeof run_);
    Put(&step_, sizeof step_);
    run_ = 0;
}

// A frame is a dozen small records: they go to the file in large writes, not one call each.
void TraceRecorder::Put(const void* data, std::size_t size) {
    const char* from = static_cast<const char*>(data);
    // Only the parts' offsets, at the end, may be more than the buffer holds.
    while (buffer_.size() - used_ < size) {
        const std::size_t n = buffer_.size() - used_;
        std::memcpy(buffer_.data() + used_, from, n);
        used_ += n;
        from += n;
        size -= n;
        Flush();
    }
    std::memcpy(buffer_.data() + used_, from, size);
    used_ += size;
}

void TraceRecorder::Flush() {
    if (used_ != 0) std::fwrite(buffer_.data(), 1, used_, file_);
    flushed_ += used_;
    used_ = 0;
}

}  // namespace atshost
