// Which of the two Windows programs loads a plug-in: atshost.exe loads 32-bit x86 plug-ins and
// x64/atshost.exe (beside it) 64-bit x86-64 ones, as 32-bit and 64-bit simulators do.
#pragma once

#include <string>

namespace atshost {

// True when this program can load dllPath, or when the file is no DLL of either machine (then the
// loader or the validator reports what it is). False when it is a plug-in for the other program:
// message then names that program and gives the command line to run with it (argv as main
// received it, with the program replaced).
bool PluginMachineFits(const std::string& dllPath, int argc, char** argv, std::string& message);

}  // namespace atshost
