// The validator's checks, one row each: a stable id that scripts and CI can rely on, its family,
// a line that says what it checks, the checks it needs to have passed first, the machines it
// applies to, and the function that runs it. Adding a check is one row here and one function in
// the file of its family.
#pragma once

#include <array>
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

struct CheckRow {
    const char* id;
    const char* family;  // file, exports, convention, lifecycle, outputs, robustness, host
    const char* description;
    std::array<const char*, kMostNeeds> needs;  // unused entries are null
    unsigned machines;
    bool runsPluginCode;  // false: the supervisor runs it on the file itself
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

}  // namespace atshost::validate
