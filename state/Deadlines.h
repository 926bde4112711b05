// Deadlines as the cab functions keep them: the last frame time at which a deadline step has
// nothing to do, so that a frame up to it passes the step by with one comparison and a later one
// finds the step due without testing the time again.
#pragma once

#include <cstdint>
#include <limits>

#include "state/Int32.h"

namespace ats {

// A step with nothing pending is quiet for ever, since no time lies past the largest.
inline constexpr std::int32_t kQuietForever = std::numeric_limits<std::int32_t>::max();

// Quiet up to the time before a deadline. Every deadline is a saturating sum of a positive delay,
// so the earliest time, which has none before it, is never one.
constexpr std::int32_t QuietBefore(std::int32_t deadline) { return SaturatingAdd(deadline, -1); }

}  // namespace ats
