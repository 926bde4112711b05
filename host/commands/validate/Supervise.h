// The validator's supervisor side of the checks that call the plug-in: runs them in child
// processes, a fresh one after each that the plug-in took down (or that had to stop for the
// plug-in's threads), until every check has a result; and gathers what the children saw the
// plug-in do besides (handlers it registered, slow calls), the processes it started and what it
// printed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/commands/validate/Context.h"
#include "host/commands/validate/Registry.h"
#include "host/commands/validate/Report.h"

namespace atshost::validate {

// The job of the validator's children, and their message that a child ran what it could and
// the rest needs a fresh child.
inline constexpr char kJob[] = "validate";
inline constexpr char kRestartMessage[] = "restart";

struct Supervised {
    Observations seen;   // by the row that reports it
    std::string repro;   // the shrunk robustness run, as a scenario
    std::string output;  // what the plug-in printed
    std::uint64_t outputLeftOut = 0;
};

// Runs the checks of plan that call the plug-in in children working in workFolder, adding each
// result to report; unmet gains the checks that did not pass.
void Supervise(const Options& o, const std::vector<const CheckRow*>& plan, Report& report,
               std::map<std::string, std::string>& unmet, const std::string& workFolder,
               Supervised& supervised);

// Adds detail to what was seen for the row id, once: a detail with the same "export" and
// "handler" fields as one already seen (the same handler, a slow export) is kept only if it is
// the slower (its "ms" field).
void AddSeen(Observations& seen, const std::string& id, const Detail& detail);

}  // namespace atshost::validate
