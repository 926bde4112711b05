// atshost.exe run's plug-in host: the DLL is played in a supervised child process (this program
// started again with a hidden command), so that a fault, a hang or a plug-in that ends its
// process ends the run with the call named, never the tool.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// The supervised child of a run: args, its own arguments. Does not return once attached.
int RunChild(const std::vector<std::string>& args);

}  // namespace atshost
