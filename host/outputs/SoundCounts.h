// Counts, per sound slot the plug-in changed, the frames on which it held each command, for the
// summary (RunReport::sounds). Runs of one value are counted when they end, so a frame costs
// nothing for slots that did not change, and a frame that touched no slot need not be seen.
#pragma once

#include <cstdint>
#include <vector>

#include "host/run/Run.h"
#include "host/run/RunObserver.h"

namespace atshost {

class SoundCounter final : public RunObserver {
  public:
    explicit SoundCounter(bool markUnwritten);

    bool SeesQuietFrames() const override { return false; }
    void Frame(const FrameView& f) override;
    // Adds the counts to the report, the run's frames counted.
    void Ended(RunReport& report, const std::vector<UncoveredResult>& uncovered) override;

  private:
    void Add(int slot, std::int32_t value, std::uint64_t frames);
    void Close(int slot, std::uint64_t until);

    bool markUnwritten_;
    bool changed_[kHostSlots] = {};
    std::int32_t value_[kHostSlots] = {};
    std::uint64_t since_[kHostSlots];  // first frame of each slot's current value
    SoundCounts counts_[kHostSlots] = {};
};

}  // namespace atshost
