// Which slots of the host's arrays a frame changed (or, with unwritten slots marked, wrote): the
// run's copy of both arrays as the frame before left them, compared with an array at once, and
// searched chunk by chunk only where it differs. All inline: the run loop asks on every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/calls/HostArrays.h"
#include "host/calls/SameSlots.h"
#include "host/run/Run.h"

namespace atshost {

// The arrays the scan compares start on whole cache lines, so that no vector load is split
// over two.
inline constexpr std::size_t kCacheLine = 64;

class ChangeScan {
  public:
    explicit ChangeScan(bool marked) : marked_(marked) {}

    // Whether an array holds what it held after the frame before (its slots in previous_ from
    // base: 0 for the panel, kSoundBase for the sound array).
    bool Unchanged(const std::int32_t* array, int base) const {
        return SameSlotsSparse<kHostSlots>(array, previous_ + base, nonzero_[base / kHostSlots]);
    }

    // Appends the slots of one array that changed (or, marking unwritten slots, were written) to
    // touched_ from index n, and returns the new count; unmarked, the caller has found the array
    // changed. A frame changes few slots, so a chunk equal to its reference is passed over with
    // one vector comparison (host/calls/SameSlots.h); only a chunk that differs is searched, eight
    // slots at a time. Out of line: few frames change a slot, and the frame's loop stays small.
    [[gnu::noinline]] int Collect(const std::int32_t* array, int base, int n) {
        static constexpr auto kMarkers = [] {
            std::array<std::int32_t, kScanChunk> markers{};
            markers.fill(kUnwrittenMarker);
            return markers;
        }();
        std::int32_t* previous = previous_ + base;
        const bool marked = marked_;
        const int first = n;
        for (int chunk = 0; chunk < kHostSlots; chunk += kScanChunk) {
            const std::int32_t* reference = marked ? kMarkers.data() : previous + chunk;
            if (SameSlots<kScanChunk>(array + chunk, reference)) continue;
            for (int block = chunk; block < chunk + kScanChunk; block += kScanBlock) {
                const std::int32_t* blockReference = marked ? kMarkers.data() : previous + block;
                std::uint32_t differs = 0;
#pragma GCC unroll 8
                for (int i = 0; i < kScanBlock; ++i) {
                    differs |= static_cast<std::uint32_t>(array[block + i] ^ blockReference[i]);
                }
                if (differs == 0) continue;
                for (int i = block; i < block + kScanBlock; ++i) {
                    if (array[i] == (marked ? kUnwrittenMarker : previous[i])) continue;
                    touched_[n++] = static_cast<std::uint16_t>(base + i);
                    previous[i] = array[i];
                }
            }
        }
        if (!marked) UpdateNonzeroBlocks(base, first, n);
        return n;
    }

    // The slots Collect found, in the order found.
    const std::uint16_t* touched() const { return touched_; }

  private:
    static constexpr int kScanBlock = 8;   // slots compared at once
    static constexpr int kScanChunk = 64;  // slots passed over at once when none of them changed
    static_assert(kHostSlots % kScanChunk == 0 && kScanChunk % kScanBlock == 0);

    // Keeps nonzero_ for the blocks of previous_ that the touched slots from `first` to `end`
    // fall in.
    void UpdateNonzeroBlocks(int base, int first, int end) {
        std::uint32_t& map = nonzero_[base / kHostSlots];
        for (int i = first; i < end; ++i) {
            const int block = (touched_[i] - base) / kSparseBlock;
            const std::int32_t* slots = previous_ + base + block * kSparseBlock;
            std::int32_t any = 0;
            for (int k = 0; k < kSparseBlock; ++k) any |= slots[k];
            const std::uint32_t bit = std::uint32_t{1} << block;
            map = any != 0 ? map | bit : map & ~bit;
        }
    }

    alignas(kCacheLine) std::int32_t previous_[kAllSlots] = {};
    // Per array, bit k set where block k of its slots in previous_ holds anything but zeros.
    std::uint32_t nonzero_[2] = {};
    std::uint16_t touched_[kAllSlots];
    bool marked_;
};

}  // namespace atshost
