// Terminal.h on POSIX.
#include "host/platform/Terminal.h"

#include <unistd.h>

namespace atshost {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace atshost
