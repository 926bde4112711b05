// Terminal.h on Windows.
#include "host/platform/Terminal.h"

#include <io.h>

#include <cstdio>

namespace atshost {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace atshost
