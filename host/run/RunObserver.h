// What a run tells its outputs as it plays (the trace, the chart, the page, the case log, the
// sound counts, a supervised child's messages to its parent): the run loop knows them only
// through this interface, the command chooses which it gets, and a new output is one class
// implementing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/calls/Calls.h"
#include "host/run/FrameView.h"
#include "host/scenario/Scenario.h"

namespace atshost {

struct RunReport;

// A result that is no expect statement's: the refusals (or the invalid marks) of the host that
// none expected, from the line of the first.
struct UncoveredResult {
    int line = 0;
    std::string text;  // "openbve refuses the plug-in (no expect refused)"
    std::uint64_t count = 0;
    std::vector<std::string> failures;  // as the report lists them
};

class RunObserver {
  public:
    virtual ~RunObserver() = default;

    // Whether it needs the frames that changed no slot (with unwritten slots marked: wrote
    // none), most of a drive's; asked once, before the first call. An output that needs only
    // changes answers no and costs nothing on those frames.
    virtual bool SeesQuietFrames() const { return true; }

    // A host call other than Elapse, as the host makes it (a start or horn word as that host's
    // number, a key press as its key down and then its key up), just before it is made.
    virtual void Call(const HostCall&) {}
    // A frame, just after Elapse returned and the arrays were compared with the frame before's.
    virtual void Frame(const FrameView&) {}
    // One expectation of an expect statement, just checked; failure is empty when it held, else
    // what is wrong ("expected sound[9]=1, got 2"). A replay's comparison of an answer with its
    // recording (Expected::Recorded), made after every frame, is told only where it fails.
    virtual void Checked(const Statement&, const Expectation&, const std::string& /*failure*/) {}
    // Every expectation of an expect statement has been checked (a replay's comparison: failed).
    virtual void StatementChecked(const Statement&) {}

    // The run is over, whether or not it reached the scenario's end: the results no expect
    // statement covered, and the report, to which an output may add what it counted.
    virtual void Ended(RunReport& /*report*/, const std::vector<UncoveredResult>& /*uncovered*/) {}
    // Only after a run that reached the scenario's end: writes the output whole, or says why it
    // cannot in error.
    virtual bool Write(std::string& /*error*/) { return true; }
};

}  // namespace atshost
