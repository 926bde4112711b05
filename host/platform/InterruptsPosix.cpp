// Interrupts.h with POSIX signals.
#include "host/platform/Interrupts.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace atshost {

namespace {

// Latches SIGINT, SIGTERM and SIGHUP into one flag for polling; the handler only stores to a
// volatile sig_atomic_t, and nothing here sets it back to zero.
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int) { interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

}  // namespace atshost
