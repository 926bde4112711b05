// Interrupts.h with the console's control events.
#include "host/platform/Interrupts.h"

#include <windows.h>

#include <csignal>

namespace atshost {

namespace {

volatile std::sig_atomic_t interrupted = 0;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    interrupted = 1;
    // Closing the console ends the process once this returns: give the run time to clean up,
    // which ends the process itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return interrupted != 0; }

}  // namespace atshost
