// Elapse's records for any processor: the arrays compared word by word.
#include <cstdint>

#include "recorder/Writer.h"

namespace atsrec {
namespace {

// XOR is zero only for equal slots, so OR-ing all 64 results leaves zero exactly when the group is
// unchanged. There is no early exit.
inline bool GroupDiffers(const std::int32_t* host, const std::int32_t* shadow) {
    std::uint32_t differs = 0;
    for (int i = 0; i < 64; ++i) differs |= static_cast<std::uint32_t>(host[i] ^ shadow[i]);
    return differs != 0;
}

inline std::uint32_t ChangedSlots(const std::int32_t* host, const std::int32_t* shadow) {
    std::uint32_t slots = 0;
    // Slot i sets bit i, the same order the vector versions give: differences in slots 0 and 3
    // return 0x09.
    for (int i = 0; i < 8; ++i) slots |= static_cast<std::uint32_t>(host[i] != shadow[i]) << i;
    return slots;
}

inline std::uint32_t ChangedWords(const std::uint32_t* now, const std::uint32_t* last) {
    std::uint32_t words = 0;
    // The padding words are compared too, so they must hold defined values in both arrays.
    for (int i = 0; i < kPaddedStateWords; ++i)
        words |= static_cast<std::uint32_t>(now[i] != last[i]) << i;
    return words;
}

inline std::uint32_t ChangedHandles(const std::uint32_t* now, const std::uint32_t* last) {
    std::uint32_t words = 0;
    for (int i = 0; i < kHandleWords; ++i)
        words |= static_cast<std::uint32_t>(now[i] != last[i]) << i;
    return words;
}

inline void CopyWords(std::uint32_t* to, const std::uint32_t* from) {
    for (int i = 0; i < kPaddedStateWords; ++i) to[i] = from[i];
}

}  // namespace
}  // namespace atsrec

// The included text is compiled against the helpers above, so it has to come after them and these
// names.
#define ATSREC_ELAPSE_WRITERS PlainElapseWriters
#define ATSREC_ELAPSE_WRITERS_NAME "plain"
#include "recorder/ElapseWriter.inc"
