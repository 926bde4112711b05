// atshost validate: checks a BVE 4 ATS plug-in DLL the way the simulator will use it, before a
// player finds out inside the simulator: the file, its exports and their calling convention,
// the host's calling order, the bounds of the host's arrays, and a seeded random run of extreme
// calls, each fault caught and reported with the call that caused it.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// argv[1] is "validate". Exit status: 0 nothing failed, 1 a check failed, 2 not checkable.
int Validate(int argc, char** argv);

// The supervised child of Validate, which loads the plug-in: args, its own arguments. Returns
// only when they are unusable.
int ValidateChild(const std::vector<std::string>& args);

}  // namespace atshost
