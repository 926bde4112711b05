// The call sequences the checks share: every export once as at the start of a run, and the
// host's usual calling order with its frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/commands/validate/Context.h"

namespace atshost::validate {

// The vehicle the sequences announce with SetVehicleSpec.
inline constexpr ats::VehicleSpec kDriveVehicle{8, 5, 4, 7, 10};

// The patterns the stack below each call and the scratch registers are filled with when a check
// compares runs of the same calls. Runs that must agree get the same pattern, so that whatever
// the host's own code left on the stack (which moves whenever the host changes) cannot reach a
// plug-in that reads stack it never wrote and decide the verdict; uninitialised-reads gives its
// two runs one each, so that such a plug-in shows.
inline constexpr std::uint32_t kFillA = 0x5A5A5A5Au;
inline constexpr std::uint32_t kFillB = 0xA5A5A5A5u;

// While it lives, every call the harness makes finds the stack and scratch registers filled with
// pattern; then the fill in effect before comes back.
class FilledCalls {
  public:
    FilledCalls(Harness& h, std::uint32_t pattern) : h_(h), was_(h.settings.fill) {
        h.settings.fill = pattern;
    }
    ~FilledCalls() { h_.settings.fill = was_; }
    FilledCalls(const FilledCalls&) = delete;
    FilledCalls& operator=(const FilledCalls&) = delete;

  private:
    Harness& h_;
    std::uint32_t was_;
};

// On a fresh load, calls every export once with ordinary arguments in the order a host starts a
// run (Load, SetVehicleSpec, Initialize, a frame, the events, another frame, Dispose) and gives
// each outcome to seen, with the export's index. False when a call faulted (recorded in c).
bool PlayEveryExport(Context& c, const std::function<void(int, const CallOutcome&)>& seen);

// On a fresh load, plays the host's usual calling order: Load, SetVehicleSpec, Initialize, 600
// frames (Harness::DriveFrames: fewer for a slow plug-in) with key presses, handle moves, doors,
// horn, signal and beacon between them, a restart and Dispose. Each frame's output goes to frame;
// every call's outcome to call. False when a call faulted (recorded in c). With otherThread,
// everything after Initialize is called from a second thread, as one widespread host does.
bool PlayHostOrder(Context& c,
                   const std::function<void(const CallOutcome&, const FrameOutput&)>& frame,
                   const std::function<void(const CallOutcome&)>& call = nullptr,
                   bool otherThread = false);

}  // namespace atshost::validate
