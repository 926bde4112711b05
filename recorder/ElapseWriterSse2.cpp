// Elapse's records with the arrays compared in 16-byte vectors; built with SSE2 enabled, and
// called only where the processor has it.
#include <emmintrin.h>

#include <cstdint>

#include "recorder/Writer.h"

namespace atsrec {
namespace {

inline __m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
// The address must be a multiple of 16, or the load faults.
inline __m128i LoadAligned(const void* at) {
    return _mm_load_si128(static_cast<const __m128i*>(at));
}
// An equal lane compares to all ones, and the mask takes each lane's top bit, so bit i stands for
// word i; the cast converts nothing.
inline std::uint32_t EqualWords(__m128i a, __m128i b) {
    return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))));
}

inline bool GroupDiffers(const std::int32_t* host, const std::int32_t* shadow) {
    __m128i same = _mm_cmpeq_epi32(Load(host), LoadAligned(shadow));
#pragma GCC unroll 16
    for (int i = 4; i < 64; i += 4) {
        same = _mm_and_si128(same, _mm_cmpeq_epi32(Load(host + i), LoadAligned(shadow + i)));
    }
    // Sixteen bytes fill only the low 16 bits of the mask, so full equality is 0xFFFF here, not
    // -1.
    return _mm_movemask_epi8(same) != 0xFFFF;
}

inline std::uint32_t ChangedSlots(const std::int32_t* host, const std::int32_t* shadow) {
    const std::uint32_t same = EqualWords(Load(host), LoadAligned(shadow)) |
                               EqualWords(Load(host + 4), LoadAligned(shadow + 4)) << 4;
    return ~same & 0xFFu;
}

inline std::uint32_t ChangedWords(const std::uint32_t* now, const std::uint32_t* last) {
    // Each group of four words shifts to its own place. If only word 6 changed, same is 0xFBF and
    // the result 0x040.
    const std::uint32_t same = EqualWords(Load(now), Load(last)) |
                               EqualWords(Load(now + 4), Load(last + 4)) << 4 |
                               EqualWords(Load(now + 8), Load(last + 8)) << 8;
    return ~same & 0xFFFu;
}

inline std::uint32_t ChangedHandles(const std::uint32_t* now, const std::uint32_t* last) {
    return ~EqualWords(Load(now), Load(last)) & 0xFu;
}

inline void CopyWords(std::uint32_t* to, const std::uint32_t* from) {
    // Whole vectors are stored, so a count that is not a multiple of four would write past the
    // end; ChangedWords has its 12 words fixed and must change with the count.
    for (int i = 0; i < kPaddedStateWords; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), Load(from + i));
    }
}

}  // namespace
}  // namespace atsrec

#define ATSREC_ELAPSE_WRITERS Sse2ElapseWriters
#define ATSREC_ELAPSE_WRITERS_NAME "sse2"
#include "recorder/ElapseWriter.inc"
