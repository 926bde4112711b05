// Plays a scenario on a plug-in as the simulator would: the host's panel and sound arrays of 256
// elements each, kept across frames (zero at the start), one Elapse per frame, the other calls in
// the scenario's order. Checks the expectations, and tells its observers (the outputs the command
// chose) what happens.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/calls/Plugin.h"
#include "host/hosts/HostProfile.h"
#include "host/run/FrameView.h"
#include "host/run/RunObserver.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// With markUnwritten, both arrays hold this before every frame; a slot still holding it after the
// frame counts as not written by the plug-in.
inline constexpr std::int32_t kUnwrittenMarker = 0x5EEDF00D;

// The first failures of a run are kept with their messages; the others are only counted.
inline constexpr std::size_t kMaxListedFailures = 100;

// Thrown by a Plugin whose call could not complete (it faulted, say); the run ends there.
struct PluginFault {
    std::string what;  // "Elapse faulted: access violation writing 0x00000000 at ..."
};

// Where a run is, for a supervisor that must name it should the plug-in never return.
struct RunPosition {
    volatile int line = 0;
    volatile std::uint64_t frame = 0;  // the frame being played, from 1
};

struct RunOptions {
    bool markUnwritten = false;
    bool showProgress = false;
    RunPosition* position = nullptr;
    // The host to call the plug-in as (--host); null: the scenario's host statement, else bve4.
    // Only a chosen host adds its sound actions to the trace.
    const HostProfile* host = nullptr;
    // The host's two arrays, where the caller places them (a guarded plug-in keeps an
    // inaccessible page after each); null: the run's own. The run zeroes them before it starts.
    std::int32_t* panel = nullptr;
    std::int32_t* sound = nullptr;
    // The exports the plug-in lacks, a bit per ats::ExportIndex; a host that calls none that is
    // missing plays it (openbve), the others cannot.
    std::uint32_t missingExports = 0;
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
    // What the host marked or warned of that fails nothing (an invalid mark no expect invalid
    // covered, a missing export it calls nothing for): the first kMaxListedFailures, and all.
    std::vector<std::string> warnings;
    std::uint64_t warningCount = 0;
    // Per sound slot the plug-in changed, from the sound counts output (SoundCounter); the host's
    // part of the summary names only these slots.
    std::vector<std::pair<int, SoundCounts>> sounds;
    bool completed = false;    // reached the scenario's end
    bool interrupted = false;  // stopped by Ctrl+C or a signal
    std::string fault;         // "FILE:LINE: Elapse faulted: ...", when the plug-in failed
    std::string error;  // an output that could not be written, or a scenario changed while played
    std::string hostSummary;  // what the host did besides passing answers on (HostOutcome)
};

// The host a scenario is played as, chosen by the command line (given) or else by the
// scenario's host statement; null when neither chose one, and the run plays it as bve4.
const HostProfile* ChosenHost(const Scenario& scenario, const HostProfile* given);

// Plays the scenario to its end, or until the plug-in faults or the run is interrupted, telling
// each observer what happens; only a completed run has its observers write their outputs.
// Returns false, with report.error, when an output could not be written or the scenario file
// changed while it was played.
bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                  std::span<RunObserver* const> observers, RunReport& report);

// The same with no observer: the report alone.
inline bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                         RunReport& report) {
    return PlayScenario(scenario, plugin, options, {}, report);
}

}  // namespace atshost
