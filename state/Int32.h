// 32-bit arithmetic that the host's values can never push into undefined behaviour: the plug-in
// stores every argument unchecked, so any sum it forms must be defined for every input.
#pragma once

#include <cstdint>
#include <limits>

namespace ats {

// Two's-complement wrap, as the host's own 32-bit arithmetic would give.
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// For deadlines: a sum that does not fit stays at the largest (or smallest) value instead of
// wrapping. A delay from near the top of the clock thus ends at the first frame at the largest
// time, sooner than its full length would, but never at once on a frame at an earlier time.
constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    if (b > 0 && a > kMax - b) return kMax;
    if (b < 0 && a < kMin - b) return kMin;
    return a + b;
}

}  // namespace ats
