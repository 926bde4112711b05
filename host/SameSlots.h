// Whether two runs of slots hold the same values: the comparison a frame makes several times
// over whole arrays. glibc's memcmp is vector code; the msvcrt a Windows build calls (Wine's)
// compares eight bytes a step, four times slower than the loops below, and under Wine that
// comparison was a third of a run. The loops compare vectors into four separate sums, so that
// the processor is held up by its loads alone rather than by each sum waiting for the last; on a
// processor with AVX2 (asked once, at start-up) the vectors are 32 bytes wide, half the loads.
#pragma once

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <immintrin.h>
#endif

namespace atshost {

#ifdef _WIN32
namespace same_slots {

constexpr int kSums = 4;

template <int kCount>
bool Narrow(const std::int32_t* a, const std::int32_t* b) {
    using Vector = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kLanes = sizeof(Vector) / sizeof *a;
    static_assert(kCount % (kLanes * kSums) == 0);
    Vector differs[kSums] = {};
    for (int i = 0; i < kCount; i += kLanes * kSums) {
        for (int k = 0; k < kSums; ++k) {
            Vector x, y;
            std::memcpy(&x, a + i + k * kLanes, sizeof x);
            std::memcpy(&y, b + i + k * kLanes, sizeof y);
            differs[k] |= x ^ y;
        }
    }
    const Vector all = (differs[0] | differs[1]) | (differs[2] | differs[3]);
    return (all[0] | all[1] | all[2] | all[3]) == 0;
}

template <int kCount>
[[gnu::target("avx2")]] bool Wide(const std::int32_t* a, const std::int32_t* b) {
    constexpr int kLanes = sizeof(__m256i) / sizeof *a;
    static_assert(kCount % (kLanes * kSums) == 0);
    __m256i differs[kSums] = {};
    for (int i = 0; i < kCount; i += kLanes * kSums) {
        for (int k = 0; k < kSums; ++k) {
            const auto* x = reinterpret_cast<const __m256i*>(a + i + k * kLanes);
            const auto* y = reinterpret_cast<const __m256i*>(b + i + k * kLanes);
            differs[k] = _mm256_or_si256(
                differs[k], _mm256_xor_si256(_mm256_loadu_si256(x), _mm256_loadu_si256(y)));
        }
    }
    const __m256i all = _mm256_or_si256(_mm256_or_si256(differs[0], differs[1]),
                                        _mm256_or_si256(differs[2], differs[3]));
    return _mm256_testz_si256(all, all) != 0;
}

// Asked of the processor, and of the system (whether it keeps the wide registers), once.
inline const bool kWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace same_slots
#endif

template <int kCount>
[[gnu::always_inline]] inline bool SameSlots(const std::int32_t* a, const std::int32_t* b) {
#ifdef _WIN32
    return same_slots::kWide ? same_slots::Wide<kCount>(a, b) : same_slots::Narrow<kCount>(a, b);
#else
    return std::memcmp(a, b, kCount * sizeof *a) == 0;
#endif
}

inline constexpr int kSparseBlock = 16;  // slots per block of a reference's zero map

// Most slots of a host's arrays are never written and hold zero, and a frame's comparison is
// bound by its loads: a block of the reference known to hold only zeros is not loaded, its
// block of the array only tested for zero. Those blocks come first: the others are those a
// plug-in writes, and a wide load over its last narrow stores waits until they reach the cache.
// Vectors of 32 bytes halve the loads where the processor has them (glibc's memcmp makes the
// same choice at run time).

template <typename Vector, int kCount>
[[gnu::always_inline]] inline bool SameSlotsSparseBy(const std::int32_t* a, const std::int32_t* b,
                                                     std::uint32_t nonzero) {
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
    Vector all = differs[0];
    for (int k = 1; k < kSteps; ++k) all |= differs[k];
    std::uint32_t any = 0;
    for (int lane = 0; lane < kLanes; ++lane) any |= all[lane];
    return any == 0;
}

using SlotVector16 = std::uint32_t __attribute__((vector_size(16)));
using SlotVector32 = std::uint32_t __attribute__((vector_size(32)));

template <int kCount>
[[gnu::target("avx2")]] bool SameSlotsSparseAvx2(const std::int32_t* a, const std::int32_t* b,
                                                 std::uint32_t nonzero) {
    return SameSlotsSparseBy<SlotVector32, kCount>(a, b, nonzero);
}

template <int kCount>
bool SameSlotsSparseSse2(const std::int32_t* a, const std::int32_t* b, std::uint32_t nonzero) {
    return SameSlotsSparseBy<SlotVector16, kCount>(a, b, nonzero);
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

}  // namespace atshost
