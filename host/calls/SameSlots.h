// Whether two runs of slots hold the same values: the comparison a frame makes several times
// over whole arrays. glibc's memcmp is vector code; the msvcrt a Windows build calls (Wine's)
// compares eight bytes a step, four times slower than the loop below, and under Wine that
// comparison was a third of a run. The loop sums each vector of a block into a sum of its own,
// so that the processor is held up by its loads alone rather than by each sum waiting for the
// last; on a processor with AVX2 (asked once, at start-up) the vectors are 32 bytes wide.
#pragma once

#include <immintrin.h>
#include <cstdint>
#include <cstring>

namespace atshost {

inline constexpr int kSparseBlock = 16;  // slots per block of a reference's zero map

// Most slots of a host's arrays are never written and hold zero, and a frame's comparison is
// bound by its loads: a block of the reference known to hold only zeros is not loaded, its
// block of the array only tested for zero. Those blocks come first: the others are those a
// plug-in writes, and a wide load over its last narrow stores waits until they reach the cache.
// Vectors of 32 bytes halve the loads where the processor has them (glibc's memcmp makes the
// same choice at run time).

using SlotVector16 = std::uint32_t __attribute__((vector_size(16)));
using SlotVector32 = std::uint32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline bool AllZero(SlotVector16 v) {
    const __m128i x = reinterpret_cast<__m128i>(v);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) == 0xFFFF;
}
[[gnu::target("avx2")]] inline bool AllZero(SlotVector32 v) {
    const __m256i x = reinterpret_cast<__m256i>(v);
    return _mm256_testz_si256(x, x) != 0;
}

// The differences of a from b, OR-ed into all: zero where the two hold the same values.
template <typename Vector, int kCount>
[[gnu::always_inline]] inline void SlotDifferences(const std::int32_t* a, const std::int32_t* b,
                                                   std::uint32_t nonzero, Vector& all) {
    constexpr int kLanes = sizeof(Vector) / sizeof *a;
    constexpr int kSteps = kSparseBlock / kLanes;
    static_assert(kCount % kSparseBlock == 0 && kCount / kSparseBlock <= 32);
    Vector differs[kSteps] = {};
#pragma GCC unroll 32
    for (int block = 0; block < kCount / kSparseBlock; ++block) {
        if ((nonzero >> block & 1) != 0) continue;
#pragma GCC unroll 4
        for (int k = 0; k < kSteps; ++k) {
            Vector x;
            std::memcpy(&x, a + block * kSparseBlock + k * kLanes, sizeof x);
            differs[k] |= x;
        }
    }
    for (std::uint32_t rest = nonzero; rest != 0; rest &= rest - 1) {
        const int first = __builtin_ctz(rest) * kSparseBlock;
#pragma GCC unroll 4
        for (int k = 0; k < kSteps; ++k) {
            Vector x, y;
            std::memcpy(&x, a + first + k * kLanes, sizeof x);
            std::memcpy(&y, b + first + k * kLanes, sizeof y);
            differs[k] |= x ^ y;
        }
    }
    all = differs[0];
    for (int k = 1; k < kSteps; ++k) all |= differs[k];
}

// Each tests the differences at once, with one vector test rather than by folding the lanes.
template <int kCount>
[[gnu::target("avx2")]] bool SameSlotsSparseAvx2(const std::int32_t* a, const std::int32_t* b,
                                                 std::uint32_t nonzero) {
    SlotVector32 all;
    SlotDifferences<SlotVector32, kCount>(a, b, nonzero, all);
    return AllZero(all);
}

template <int kCount>
bool SameSlotsSparseSse2(const std::int32_t* a, const std::int32_t* b, std::uint32_t nonzero) {
    SlotVector16 all;
    SlotDifferences<SlotVector16, kCount>(a, b, nonzero, all);
    return AllZero(all);
}

// Whether a holds what b holds, where bit k of nonzero is clear only if block k of b (slots
// k * kSparseBlock on) holds zeros alone. Chosen once, before main, so that a call costs no check.
template <int kCount>
inline bool (*const SameSlotsSparse)(const std::int32_t* a, const std::int32_t* b,
                                     std::uint32_t nonzero) = [] {
    __builtin_cpu_init();  // not yet run, this early
    return __builtin_cpu_supports("avx2") ? SameSlotsSparseAvx2<kCount>
                                          : SameSlotsSparseSse2<kCount>;
}();

// Whether two runs of slots hold the same values.
template <int kCount>
[[gnu::always_inline]] inline bool SameSlots(const std::int32_t* a, const std::int32_t* b) {
#ifdef __MSVCRT__
    static_assert(kCount >= kSparseBlock);
    // Every block compared, as none is known to hold zeros.
    constexpr std::uint32_t kEveryBlock = ~std::uint32_t{0} >> (32 - kCount / kSparseBlock);
    return SameSlotsSparse<kCount>(a, b, kEveryBlock);
#else
    return std::memcmp(a, b, kCount * sizeof *a) == 0;
#endif
}

}  // namespace atshost
