// Plays a scenario on a plug-in as the simulator would: the host's panel and sound arrays of 256
// elements each, kept across frames (zero at the start), one Elapse per frame, the other calls in
// the scenario's order. Records what the plug-in answers and checks the expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/FrameView.h"
#include "host/HostProfile.h"
#include "host/Plugin.h"
#include "host/Scenario.h"

namespace atshost {

inline constexpr int kHostSlots = ats::kHostArraySize;
// With markUnwritten, both arrays hold this before every frame; a slot still holding it after the
// frame counts as not written by the plug-in.
inline constexpr std::int32_t kUnwrittenMarker = 0x5EEDF00D;

// The first failures of a run are kept with their messages; the others are only counted.
inline constexpr std::size_t kMaxListedFailures = 100;

// Sees a run as it goes, for recorders outside the run loop.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // A host call other than Elapse (after its expectations, for an expect statement), just
    // before it is made.
    virtual void Call(const Statement&) {}
    // A frame, just after Elapse returned.
    virtual void Frame(const FrameView&) {}
    // One expectation of an expect statement; failure is empty when it held.
    virtual void Checked(const Statement&, const Expectation&, const std::string& /*failure*/) {}
};

struct RunOptions {
    bool markUnwritten = false;
    std::string tracePath;  // CSV, written whole or not at all; empty for none
    std::string chartPath;  // SVG, likewise
    std::string htmlPath;   // the trace page, likewise
    bool showProgress = false;
    RunObserver* observer = nullptr;
    // The host to call the plug-in as (--host); null: the scenario's host statement, else bve4.
    // Only a chosen host adds its sound actions to the trace.
    const HostProfile* host = nullptr;
};

struct SoundCounts {
    std::uint64_t stop = 0, loop = 0, once = 0, other = 0;  // frames holding each command
};

struct RunReport {
    std::uint64_t frames = 0;
    std::int64_t simulatedMs = 0;  // the clock's forward movement over all frames
    std::uint64_t held = 0;
    std::uint64_t failed = 0;
    std::vector<std::string> failures;  // the first kMaxListedFailures, "FILE:LINE: expected ..."
    std::vector<std::pair<int, SoundCounts>> sounds;  // per sound slot the plug-in changed
    std::string error;  // an output that could not be written, or a scenario changed while played
    std::string hostSummary;  // what the host did besides passing answers on (HostOutcome)
};

// Plays the whole scenario; returns false, with report.error, when an output file could not be
// written or the scenario file changed while it was played.
bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                  RunReport& report);

// The summary a person reads after a run.
std::string Summarize(const Scenario& scenario, const RunReport& report);

}  // namespace atshost
