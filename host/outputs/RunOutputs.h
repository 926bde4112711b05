// The outputs of one run, made from the files the command chose: the scratch trace, the case log,
// the chart, the page and the slots written, and always the sound counts that the summary reads.
// The run loop sees them only as its observers; a new output is a RunObserver of its own and one
// line here.
#pragma once

#include <span>
#include <string>

#include "host/calls/Plugin.h"
#include "host/run/Run.h"
#include "host/run/RunObserver.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// Where a run's outputs go; empty for none.
struct OutputFiles {
    std::string traceScratch;  // the frames, for WriteTrace
    std::string chart;         // SVG
    std::string page;          // the trace page
    std::string caseLog;       // each expect statement's outcome, for the CI reports
    std::string slotUse;       // the slots written and their values (SlotUse.h)
};

// Plays the scenario as PlayScenario does, with the outputs files names and the sound counts,
// and the caller's own observers besides. False, with report.error, when an output cannot be
// made (before the first call) or written, or the scenario file changed while it was played.
bool PlayWithOutputs(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                     const OutputFiles& files, RunReport& report,
                     std::span<RunObserver* const> more = {});

}  // namespace atshost
