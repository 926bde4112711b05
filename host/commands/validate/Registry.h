// The validator's checks, one row each: a stable id that scripts and CI can rely on, its family,
// a line that says what it checks, the checks it needs to have passed first, the machines it
// applies to, and the function that runs it. Adding a check is one row here and one function in
// the file of its family.
#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/commands/validate/Context.h"

namespace atshost::validate {

// The machines a check applies to; a check that does not apply to the plug-in's is SKIP.
enum Machines : unsigned {
    kX86 = 1u << 0,
    kX64 = 1u << 1,
    kAnyMachine = kX86 | kX64,
};

inline constexpr int kMostNeeds = 3;

// Where a check runs: on the file in the supervisor before any plug-in code runs; in the child
// that calls the plug-in; or in the supervisor once every child has ended, on what the children
// and the supervisor saw the plug-in do while the other checks ran (Context::seen).
enum class Runs { kOnFile, kInChild, kOnWhatWasSeen };

struct CheckRow {
    const char* id;
    const char* family;  // file, exports, convention, lifecycle, outputs, robustness, host,
                         // process
    const char* description;
    std::array<const char*, kMostNeeds> needs;  // unused entries are null
    unsigned machines;
    Runs runs;
    void (*run)(Context&);
};

std::span<const CheckRow> Registry();
const CheckRow* FindCheck(const std::string& id);

// The checks to run, in the registry's order: those asked for with --check and everything they
// need (all when none was asked for), less those left out with --skip. False with the reason
// for an id that is not in the registry.
bool PlanChecks(const Options& options, std::vector<const CheckRow*>& plan, std::string& error);

// The machine a PE machine number is, as a Machines bit (0 for one no check applies to).
unsigned MachineOf(unsigned peMachine);

// Why a check cannot run, from the results so far (unmet: each check that did not pass, with
// WhyNotPassed's word): "needs exports, which failed", or the machine it does not apply to; ""
// when it can run.
std::string UnmetNeed(const CheckRow& row, const std::map<std::string, std::string>& unmet,
                      const PeFile& pe);
std::string WhyNotPassed(const Result& r);  // "failed" or "was skipped"

}  // namespace atshost::validate
