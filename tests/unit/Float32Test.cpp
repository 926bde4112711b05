// The integer-domain speed comparisons against the plain floating-point ones they stand in for,
// over thresholds where a float cannot hold the integer and speeds on either side of each.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "state/Float32.h"

namespace {

using Limits = std::numeric_limits<float>;

// Gives seven speeds: the float nearest the threshold and the three next to it on either side,
// where a comparison that is off by one step would show.
std::vector<float> SpeedsAround(std::int32_t threshold) {
    // For 16777217 this is 16777216, below the threshold itself, and the next float up is
    // 16777218.
    const float near = static_cast<float>(threshold);  // rounded to nearest
    std::vector<float> speeds = {near};
    float up = near, down = near;
    for (int i = 0; i < 3; ++i) {
        up = std::nextafter(up, Limits::infinity());
        down = std::nextafter(down, -Limits::infinity());
        speeds.push_back(up);
        speeds.push_back(down);
    }
    return speeds;
}

TEST(Float32Test, KeyComparisonsMatchExactFloatingPointComparisons) {
    const std::int32_t thresholds[] = {
        0,
        1,
        -1,
        2,
        40,
        132,
        1 << 24,
        (1 << 24) + 1,
        (1 << 25) + 1,
        -(1 << 24) - 1,
        -(1 << 25) - 3,
        0x7FFFFF80,
        std::numeric_limits<std::int32_t>::max(),
        std::numeric_limits<std::int32_t>::min(),
    };
    // The two zeros differ in their bits but must compare as equal, so -0.0f counts as at or above
    // 0. 2147483648 is just beyond the largest threshold.
    const float specials[] = {
        0.0f,
        -0.0f,
        Limits::infinity(),
        -Limits::infinity(),
        Limits::max(),
        Limits::lowest(),
        Limits::denorm_min(),
        -Limits::denorm_min(),
        Limits::min(),
        -Limits::min(),
        2147483648.0f,
        -2147483648.0f,
    };
    for (const std::int32_t threshold : thresholds) {
        // The ranges depend on the threshold alone, so one pair serves all its speeds.
        const ats::KeysAtOrAbove range = ats::AtOrAboveRange(threshold);
        const ats::KeysBelow below = ats::BelowRange(threshold);
        std::vector<float> speeds = SpeedsAround(threshold);
        speeds.insert(speeds.end(), std::begin(specials), std::end(specials));
        for (const float speed : speeds) {
            const std::uint32_t bits = ats::OrderKey(std::bit_cast<std::uint32_t>(speed));
            // A double holds any 32-bit integer and any float exactly, so this comparison has no
            // rounding. In float, 16777217 would become 16777216, and a speed of 16777216 would
            // wrongly count as at or above it.
            const double exact = static_cast<double>(threshold);
            EXPECT_EQ(ats::AtOrAbove(bits, range), static_cast<double>(speed) >= exact)
                << speed << " >= " << threshold;
            EXPECT_EQ(ats::Below(bits, below), static_cast<double>(speed) < exact)
                << speed << " < " << threshold;
        }
    }
}

TEST(Float32Test, EveryNaNComparesFalse) {
    // Quiet and signalling NaNs of both signs. They stay integers throughout, as passing a
    // signalling NaN through a float may change its bits.
    const std::uint32_t nans[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFF800001u,
                                  0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FA00000u};
    const std::int32_t thresholds[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 132,
                                       std::numeric_limits<std::int32_t>::max()};
    for (const std::uint32_t bits : nans) {
        for (const std::int32_t threshold : thresholds) {
            EXPECT_FALSE(ats::AtOrAbove(ats::OrderKey(bits), ats::AtOrAboveRange(threshold)))
                << std::hex << bits << " " << threshold;
            // Both comparisons must be false for a NaN, so Below cannot simply be the opposite of
            // AtOrAbove.
            EXPECT_FALSE(ats::Below(ats::OrderKey(bits), ats::BelowRange(threshold)))
                << std::hex << bits << " " << threshold;
        }
    }
}

}  // namespace
