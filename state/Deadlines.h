// Deadlines as the cab functions keep them: the frame times at which a deadline step has nothing to
// do, so that a frame among them passes the step by with one test and another finds the step due
// without testing the time again.
#pragma once

#include <cstdint>
#include <limits>

#include "state/Int32.h"

namespace ats {

// The earliest and the latest frame time; a step with nothing pending is quiet at all of them.
inline constexpr std::int32_t kEarliestTime = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kQuietForever = std::numeric_limits<std::int32_t>::max();

// Quiet up to the time before a deadline. Every deadline is a saturating sum of a positive delay,
// so the earliest time, which has none before it and would wrap, is never one.
constexpr std::int32_t QuietBefore(std::int32_t deadline) { return WrappingAdd(deadline, -1); }

// A frame as the vehicle's record holds its speed and time, side by side, read as one 64-bit word:
// the speed's bits are its low half and the time its high half, so that the words of the frames
// between two times are one range of words, and a frame tests it in one subtraction and one
// comparison of the word it has just recorded.
using FrameWord = std::uint64_t;
inline constexpr int kFrameTimeShift = 32;

// The frames whose time lies between from and until, both included, as the words from first on:
// a frame is among them when its word less first is below count, in 64-bit arithmetic that wraps,
// so that a range across the top of the unsigned words is still one range. The count leaves out
// the last word of until (the speed's bits all ones, a NaN), so that every time at once fits in
// 64 bits; on that frame the steps find nothing to do all the same.
struct QuietFrames {
    FrameWord first;
    std::uint64_t count;
    friend bool operator==(const QuietFrames&, const QuietFrames&) = default;
};

constexpr FrameWord FirstWordAt(std::int32_t time) {
    return static_cast<FrameWord>(static_cast<std::uint32_t>(time)) << kFrameTimeShift;
}

constexpr QuietFrames QuietBetween(std::int32_t from, std::int32_t until) {
    if (from > until) return {FirstWordAt(from), 0};
    const auto laterTimes = static_cast<std::uint32_t>(until) - static_cast<std::uint32_t>(from);
    return {FirstWordAt(from), FirstWordAt(static_cast<std::int32_t>(laterTimes)) |
                                   ((std::uint64_t{1} << kFrameTimeShift) - 1)};
}

inline constexpr QuietFrames kAlwaysQuiet = QuietBetween(kEarliestTime, kQuietForever);
inline constexpr QuietFrames kNoFrameQuiet = {0, 0};

constexpr bool Quiet(FrameWord frame, QuietFrames quiet) {
    return frame - quiet.first < quiet.count;
}

}  // namespace ats
