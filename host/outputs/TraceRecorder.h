// Records the frames of a run into a scratch trace as the run plays (its format: ScratchTrace.h),
// for CsvTrace to turn into the CSV trace once the run has ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/outputs/ScratchTrace.h"
#include "host/run/RunObserver.h"

namespace atshost {

class TraceRecorder final : public RunObserver {
  public:
    // With actions, a column per sound slot tells what the host did with it on each frame. Check
    // ok() and error(): the scratch file may not be made.
    TraceRecorder(const std::string& scratchPath, bool actions);
    ~TraceRecorder() override;
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

    void Frame(const FrameView& f) override;
    // Ends the scratch trace with the parts' offsets and its trailer.
    bool Write(std::string& error) override;

  private:
    // A frame that does not repeat the last one but for its time.
    [[gnu::noinline]] void Record(const FrameView& f);
    void StartPart();
    // Inline: nearly every frame of a drive is a repeat, and the call would cost a third of it.
    [[gnu::always_inline]] inline bool Repeats(std::int32_t time, std::int32_t speed,
                                               const ats::HandleCommand& c);
    void EndRun();
    void PutKind(TraceRecord kind) { Put(&kind, sizeof kind); }
    void Put(const void* data, std::size_t size);
    void Flush();

    std::string path_;
    bool actions_;
    std::FILE* file_;
    std::string error_;
    TraceTrailer trailer_{};
    std::int32_t values_[kAllSlots] = {};  // each slot's value as the frames so far left it
    std::vector<std::uint64_t> parts_;     // the offset of each part's record
    std::uint32_t partLeft_ = 0;           // frames the current part has room for
    std::int32_t last_[6] = {};  // the last frame record's head, with the run's latest time
    bool haveLast_ = false;
    std::uint32_t run_ = 0;  // frames of the current run, not yet written
    std::uint32_t step_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kScratchBuffer);
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;  // bytes handed to the file
};

}  // namespace atshost
