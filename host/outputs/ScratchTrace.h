// The scratch trace's format, which its recorder writes and its reader reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "abi/HostRecords.h"
#include "host/platform/Progress.h"
#include "host/run/FrameView.h"

namespace atshost {

// The longest text of a host sound action in a trace cell.
inline constexpr int kActionCellChars = 32;

// The trace is recorded in a compact scratch file while the run goes on (a frame costs a few
// bytes, not a row), and turned into CSV at the end, once it is known which slots get a column.
// The file starts with a flags byte; then come records, each after a kind byte. A frame record
// is its time, speed, the four handle fields, the number of slots touched, then each as its slot
// number and value, and with kTraceActions the number of sound actions of the host, each as slot,
// action and volume. Most frames differ from the one before only in their time: a run record of
// a count and a step stands for that many frames that repeat the last one, each later by the
// step (in uint32 arithmetic, so that any two times give one).
//
// The frames come in parts of kPartFrames, so that the CSV can be made a part on each of several
// threads at once: a part starts with a part record, the number of slots that hold anything but
// zero and each as its slot number and value, which is all a line needs of the frames before,
// and its first frame is a frame record. The file ends with the offset of each part (uint64),
// then a trailer of kTrailerBytes: a byte per slot that got a value column, a byte per sound
// slot the host acted on, the number of frames (which gives the number of parts), and
// kTrailerMark.
inline constexpr std::uint8_t kTraceActions = 1;
// Each record starts with its kind, a byte.
enum class TraceRecord : std::uint8_t { Frame, Run, Part };
inline constexpr std::uint64_t kPartFrames = 8192;
// A part's first frame can show the progress line.
static_assert(Progress::kFramesBetween % kPartFrames == 0);
inline constexpr std::uint32_t kLongestRun = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t kTrailerMark = 0x54535441;  // "ATST"
struct TraceTrailer {
    std::uint8_t column[kAllSlots];
    std::uint8_t acted[ats::kHostArraySize];
    std::uint64_t frames;
    std::uint32_t mark;
};
inline constexpr std::uint64_t kTrailerBytes =
    kAllSlots + ats::kHostArraySize + sizeof(std::uint64_t) + sizeof(std::uint32_t);

inline std::uint64_t PartsOf(std::uint64_t frames) {
    return (frames + kPartFrames - 1) / kPartFrames;
}

// Bytes of the scratch trace per read or write.
inline constexpr std::size_t kScratchBuffer = 1 << 16;

}  // namespace atshost
