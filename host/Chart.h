// An SVG chart of a run that any browser shows: speed and the brake and power notches over time,
// a lane per panel slot the plug-in changed (a lamp as bars, a changing value as a line) and a
// lane per sound slot with a mark per command. It is built from one column of buckets per pixel,
// so its size does not grow with the run: runs of equal values merge, and no element is per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/FrameView.h"

namespace atshost {

class ChartRecorder {
  public:
    ChartRecorder(std::int64_t plannedRunMs, std::uint64_t plannedFrames, bool markUnwritten);
    ~ChartRecorder();

    void Frame(const FrameView& frame);
    bool Write(const std::string& path, const std::string& title, std::string& error);

  private:
    struct Series;
    int Column(const FrameView& frame) const;

    std::int64_t plannedRunMs_;
    std::uint64_t plannedFrames_;
    bool markUnwritten_;
    std::unique_ptr<Series> speed_, brake_, power_;
    std::vector<std::unique_ptr<Series>> slots_;  // kAllSlots, made when a slot first changes
    std::vector<std::int32_t> firstSound_;        // the sound array after the first frame
};

}  // namespace atshost
