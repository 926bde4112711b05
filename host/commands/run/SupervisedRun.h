// atshost.exe run's plug-in host: the DLL is played in a supervised child process (this program
// started again with a hidden command), so that a fault, a hang or a plug-in that ends its
// process ends the run with the call named, never the tool.
#pragma once

namespace atshost {

// The supervised child of a run: argv as main received it. Does not return once attached.
int RunChild(int argc, char** argv);

}  // namespace atshost
