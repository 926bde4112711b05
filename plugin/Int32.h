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

// For deadlines: a sum that does not fit stays at the largest value, so a delay never ends early.
constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    if (b > 0 && a > kMax - b) return kMax;
    if (b < 0 && a < kMin - b) return kMin;
    return a + b;
}

}  // namespace ats
