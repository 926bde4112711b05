// Which of the two Windows programs loads a plug-in: atshost.exe loads 32-bit x86 plug-ins and
// x64/atshost.exe (beside it) 64-bit x86-64 ones, as 32-bit and 64-bit simulators do.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// The command line a person types to run this program (or, with other, the program of the other
// machine) with args: relative to the working folder where it lies below it, and under Wine as a
// Linux shell takes it, through tools/wine.sh where the project's scripts are at hand.
std::string CommandAsTyped(bool other, const std::vector<std::string>& args);

// True when this program can load dllPath, or when the file is no DLL of either machine (then the
// loader or the validator reports what it is). False when it is a plug-in for the other program:
// message then names that program and gives the command line to run with it (argv as main
// received it, with the program replaced).
bool PluginMachineFits(const std::string& dllPath, int argc, char** argv, std::string& message);

}  // namespace atshost
