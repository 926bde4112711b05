// Which slots a run's plug-in writes, and with which values, for a drive whose record is laid
// beside a train's wiring (check-train). With unwritten slots marked (RunOptions::markUnwritten) a
// slot counts as written on every frame that left it other than the marker, so a slot written
// with 0 is told from one never written; without, on every frame that changed it. The record
// goes to a file, since a supervised child plays the run, and ReadSlotUse reads it back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/calls/HostArrays.h"
#include "host/run/RunObserver.h"

namespace atshost {

// A slot keeps this many of its distinct values; its least and greatest are kept whatever.
inline constexpr std::size_t kMostSlotValues = 256;

struct SlotValues {
    std::uint64_t frames = 0;  // the frames it was written on; 0: never
    std::int32_t least = 0, greatest = 0;
    std::vector<std::int32_t> values;  // distinct, in increasing order
    bool moreValues = false;           // it held more distinct values than kept
};

// Slots 0 to 511 as HostArrays.h numbers them.
using SlotUse = std::array<SlotValues, kAllSlots>;

class SlotUseRecorder final : public RunObserver {
  public:
    explicit SlotUseRecorder(std::string path) : path_(std::move(path)) {}

    bool SeesQuietFrames() const override { return false; }
    void Frame(const FrameView& f) override;
    // Writes the record to the path given.
    bool Write(std::string& error) override;

    const SlotUse& use() const { return use_; }

  private:
    std::string path_;
    SlotUse use_;
};

// The record a SlotUseRecorder wrote; false with the reason in error.
bool ReadSlotUse(const std::string& path, SlotUse& use, std::string& error);

}  // namespace atshost
