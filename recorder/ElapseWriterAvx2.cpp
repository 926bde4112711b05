// Elapse's records with the arrays compared in 32-byte vectors; built with AVX2 enabled, and
// called only where the processor and the system have it.
#include <immintrin.h>

#include <cstdint>

#include "recorder/Writer.h"

namespace atsrec {
namespace {

// The unnamed namespace matters: the other writers define helpers with these same signatures, and
// as shared inline functions the linker could keep one copy, perhaps this AVX2 one, for every
// processor.
inline __m256i Load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
// The address must be a multiple of 32, or the load faults; only the shadow arrays are read this
// way.
inline __m256i LoadAligned(const void* at) {
    return _mm256_load_si256(static_cast<const __m256i*>(at));
}
inline __m128i Load16(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
inline std::uint32_t EqualWords(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b))));
}

inline bool GroupDiffers(const std::int32_t* host, const std::int32_t* shadow) {
    __m256i same = _mm256_cmpeq_epi32(Load(host), LoadAligned(shadow));
#pragma GCC unroll 8
    for (int i = 8; i < 64; i += 8) {
        same = _mm256_and_si256(same, _mm256_cmpeq_epi32(Load(host + i), LoadAligned(shadow + i)));
    }
    // One unequal slot among the 64 leaves zero bytes in the combined mask; all 32 bytes set reads
    // as -1.
    return _mm256_movemask_epi8(same) != -1;
}

inline std::uint32_t ChangedSlots(const std::int32_t* host, const std::int32_t* shadow) {
    return ~EqualWords(Load(host), LoadAligned(shadow)) & 0xFFu;
}

// Bit i is set where word i differs. If only word 9 changed, the tail gives 0xD, same is 0xDFF and
// the result 0x200. Both arrays need 12 readable words.
inline std::uint32_t ChangedWords(const std::uint32_t* now, const std::uint32_t* last) {
    const __m128i tail = _mm_cmpeq_epi32(Load16(now + 8), Load16(last + 8));
    const std::uint32_t same = EqualWords(Load(now), Load(last)) |
                               static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(tail)))
                                   << 8;
    return ~same & 0xFFFu;
}

inline std::uint32_t ChangedHandles(const std::uint32_t* now, const std::uint32_t* last) {
    const __m128i same = _mm_cmpeq_epi32(Load16(now), Load16(last));
    // The complement also sets the 28 bits above the four lanes, so they are masked off.
    return ~static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 0xFu;
}

inline void CopyWords(std::uint32_t* to, const std::uint32_t* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Load(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), Load16(from + 8));
}

}  // namespace
}  // namespace atsrec

#define ATSREC_ELAPSE_WRITERS Avx2ElapseWriters
#define ATSREC_ELAPSE_WRITERS_NAME "avx2"
#define ATSREC_UNROLL_GROUPS
#include "recorder/ElapseWriter.inc"
