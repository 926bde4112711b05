// An SVG chart of a run that any browser shows, the quick picture for a README or a bug report:
// speed; the commanded brake, power and reverser against the driver's handles, every notch
// labelled; the host's calls between frames (keys, doors, the rest); a lane per panel slot the
// plug-in changed (a lamp as bars, a changing value as a line) and per sound slot (a mark per
// command, each command at its own height); the expectations, failed ones red with their line.
// Lanes carry the scenario's slot names. It is built from one column of buckets per pixel, so its
// size does not grow with the run: runs of equal values merge, and no element is per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/run/FrameView.h"
#include "host/run/RunObserver.h"
#include "host/scenario/Scenario.h"

namespace atshost {

namespace chart {
struct ColumnSeries;
struct ColumnEvents;
}  // namespace chart

class ChartRecorder final : public RunObserver {
  public:
    // The scenario gives the run's planned length (the axis), its name (the title) and the
    // slot names (the lanes).
    ChartRecorder(const Scenario& scenario, bool markUnwritten);
    // The same, for a chart that Write(error) puts at path.
    ChartRecorder(const Scenario& scenario, bool markUnwritten, std::string path)
        : ChartRecorder(scenario, markUnwritten) {
        path_ = std::move(path);
    }
    ~ChartRecorder() override;

    void Frame(const FrameView& frame) override;
    void Call(const HostCall& call) override;
    void Checked(const Statement& statement, const Expectation& expectation,
                 const std::string& failure) override;

    // Writes the chart whole or not at all.
    bool Write(const std::string& path, std::string& error);
    bool Write(std::string& error) override { return Write(path_, error); }

  private:
    int Column(std::int64_t runMs, std::uint64_t frame) const;

    const Scenario& scenario_;
    bool markUnwritten_;
    std::string path_;
    std::unique_ptr<chart::ColumnSeries> speed_, brake_, power_, reverser_;
    std::unique_ptr<chart::ColumnSeries> driverBrake_, driverPower_, driverReverser_;
    // kAllSlots, made when a slot first changes
    std::vector<std::unique_ptr<chart::ColumnSeries>> slots_;
    std::vector<std::int32_t> firstSound_;          // the sound array after the first frame
    std::unique_ptr<chart::ColumnEvents> columns_;  // calls, expectations, frames per column
    int lastColumn_ = 0;
    std::int32_t emergencyNotch_ = -1;  // from the vehicle statement, when there is one
    int keyDownLabel_ = 0;  // the line of the key down that labelled its column just now, or 0
};

}  // namespace atshost
