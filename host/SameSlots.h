// Whether two runs of slots hold the same values: the comparison a frame makes several times
// over whole arrays. glibc's memcmp is vector code; the msvcrt a Windows build calls (Wine's)
// compares eight bytes a step, four times slower than the loop below that the compiler turns
// into vector code, and under Wine that comparison was a third of a run.
#pragma once

#include <cstdint>
#include <cstring>

namespace atshost {

template <int kCount>
bool SameSlots(const std::int32_t* a, const std::int32_t* b) {
#ifdef _WIN32
    std::uint32_t differs = 0;
    for (int i = 0; i < kCount; ++i) differs |= static_cast<std::uint32_t>(a[i] ^ b[i]);
    return differs == 0;
#else
    return std::memcmp(a, b, kCount * sizeof *a) == 0;
#endif
}

}  // namespace atshost
