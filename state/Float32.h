// Comparisons of the host's 32-bit floats with integer thresholds, made on the bit pattern with
// integer instructions only. The host may run with floating-point exceptions unmasked: loading a
// signalling NaN or a denormal onto the x87 stack, or comparing it with SSE, would then trap inside
// the plug-in. These functions never touch the value as a float, so no floating-point setting can
// make them trap, and they give exactly what an ordered IEEE comparison gives (a NaN compares
// false).
#pragma once

#include <bit>
#include <cstdint>

namespace ats {

inline constexpr std::uint32_t kFloatSignBit = 0x80000000u;
inline constexpr std::uint32_t kFloatInfinityBits = 0x7F800000u;
inline constexpr int kFloatMantissaBits = 23;
inline constexpr std::uint32_t kFloatMantissaMask = (1u << kFloatMantissaBits) - 1;
inline constexpr int kFloatExponentBias = 127;

constexpr std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// An unsigned key that orders like the floats themselves: negative values below positive ones,
// -0 just below +0, the infinities at the ends. A negative value's bits are inverted, a positive
// one's sign bit set. The NaNs' keys lie outside the infinities' on either side.
constexpr std::uint32_t OrderKey(std::uint32_t bits) {
    const auto negative = static_cast<std::uint32_t>(static_cast<std::int32_t>(bits) >> 31);
    return bits ^ (negative | kFloatSignBit);
}
inline constexpr std::uint32_t kKeyOfInfinity = OrderKey(kFloatInfinityBits);
inline constexpr std::uint32_t kKeyOfNegativeInfinity =
    OrderKey(kFloatSignBit | kFloatInfinityBits);

namespace float32_detail {

// The bits of the positive float nearest to magnitude (> 0) in the direction asked for.
constexpr std::uint32_t PositiveFloatBits(std::uint32_t magnitude, bool roundUp) {
    int exponent = 31 - std::countl_zero(magnitude);
    std::uint32_t significand = 0;  // with its leading 1 at bit 23
    if (exponent <= kFloatMantissaBits) {
        significand = magnitude << (kFloatMantissaBits - exponent);
    } else {
        const int dropped = exponent - kFloatMantissaBits;
        significand = magnitude >> dropped;
        if (roundUp && (magnitude & ((1u << dropped) - 1)) != 0) ++significand;
        if (significand >> (kFloatMantissaBits + 1) != 0) {  // rounded up to the next power of 2
            significand >>= 1;
            ++exponent;
        }
    }
    return static_cast<std::uint32_t>(exponent + kFloatExponentBias) << kFloatMantissaBits |
           (significand & kFloatMantissaMask);
}

}  // namespace float32_detail

// The key of the smallest float that compares >= threshold, so that for a float x that is no NaN,
// x >= threshold exactly when OrderKey(x) >= KeyAtOrAbove(threshold), with neither side rounded.
// Always between the infinities' keys.
constexpr std::uint32_t KeyAtOrAbove(std::int32_t threshold) {
    if (threshold == 0) return OrderKey(kFloatSignBit);  // -0 compares equal to 0
    if (threshold > 0) {
        return OrderKey(
            float32_detail::PositiveFloatBits(static_cast<std::uint32_t>(threshold), true));
    }
    const std::uint32_t magnitude = 0u - static_cast<std::uint32_t>(threshold);
    return OrderKey(kFloatSignBit | float32_detail::PositiveFloatBits(magnitude, false));
}

// The floats at or above a threshold, as the keys from the threshold's up to that of +infinity:
// one unsigned comparison then tests a key, and every NaN falls outside. A count of 0 holds no
// key: a comparison that never holds.
struct KeysAtOrAbove {
    std::uint32_t first;
    std::uint32_t count;  // how many keys from first the range holds
    friend bool operator==(const KeysAtOrAbove&, const KeysAtOrAbove&) = default;
};

inline constexpr KeysAtOrAbove kNoKeysAtOrAbove{0, 0};

constexpr KeysAtOrAbove AtOrAboveRange(std::int32_t threshold) {
    const std::uint32_t first = KeyAtOrAbove(threshold);
    return {first, kKeyOfInfinity - first + 1};
}

// x >= threshold, for x given by its OrderKey.
constexpr bool AtOrAbove(std::uint32_t key, KeysAtOrAbove range) {
    return key - range.first < range.count;
}

// The floats below a threshold, likewise: the keys from that of -infinity up to the threshold's,
// excluded, counted from the first. A count of 0 holds no key: a comparison that never holds.
struct KeysBelow {
    std::uint32_t count;
    friend bool operator==(const KeysBelow&, const KeysBelow&) = default;
};

inline constexpr KeysBelow kNoKeysBelow{0};

constexpr KeysBelow BelowRange(std::int32_t threshold) {
    return {KeyAtOrAbove(threshold) - kKeyOfNegativeInfinity};
}

// x < threshold, for x given by its OrderKey.
constexpr bool Below(std::uint32_t key, KeysBelow range) {
    return key - kKeyOfNegativeInfinity < range.count;
}

}  // namespace ats
