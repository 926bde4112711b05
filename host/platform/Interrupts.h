// Interrupts that long work polls so that it can stop and clean up, rather than be ended midway.
#pragma once

namespace atshost {

// Ctrl+C, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and closing the console) from now
// on only set a flag.
void CatchInterrupts();

// Whether an interrupt has come since CatchInterrupts.
bool Interrupted();

}  // namespace atshost
