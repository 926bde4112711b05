// Whether two runs of slots hold the same values: the comparison a frame makes several times
// over whole arrays. glibc's memcmp is vector code; the msvcrt a Windows build calls (Wine's)
// compares eight bytes a step, four times slower than the loop below, and under Wine that
// comparison was a third of a run. The loop compares 16-byte vectors into four separate sums, so
// that the processor is held up by its loads alone rather than by each sum waiting for the last.
#pragma once

#include <cstdint>
#include <cstring>

namespace atshost {

template <int kCount>
bool SameSlots(const std::int32_t* a, const std::int32_t* b) {
#ifdef _WIN32
    using Vector = std::uint32_t __attribute__((vector_size(16)));
    constexpr int kLanes = sizeof(Vector) / sizeof *a;
    constexpr int kSums = 4;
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
#else
    return std::memcmp(a, b, kCount * sizeof *a) == 0;
#endif
}

}  // namespace atshost
