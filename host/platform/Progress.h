// A line on standard error that says how far a long piece of work has come ("atshost: playing
// frame 65536 of 5400000 (1%)"), shown only once the work has taken a second and wiped when the
// work ends, so that short runs print nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace atshost {

class Progress {
  public:
    // The line shows nothing unless enabled (standard error a terminal); doing names the work:
    // "playing", "writing the trace,".
    Progress(bool enabled, std::uint64_t total, const char* doing);
    ~Progress();  // wipes the line, if it was shown
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The line is worth its time only every kFramesBetween frames of a run.
    static constexpr std::uint64_t kFramesBetween = 65536;

    // Where the work is, told on every frame; the line changes every kFramesBetween frames.
    // Inline: the run loop tells it on every frame.
    void Frame(std::uint64_t index) {
        if (!enabled_ || (index & (kFramesBetween - 1)) != 0) return;
        Show(index);
    }

    // Where the work is, told now and then (a child's count, say): the line changes each time.
    void Show(std::uint64_t index);

  private:
    static_assert((kFramesBetween & (kFramesBetween - 1)) == 0, "a power of two, for the mask");

    bool enabled_;
    std::uint64_t total_;
    const char* doing_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace atshost
