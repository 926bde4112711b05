// Whether a person watches: progress is shown only on a terminal, never in a log.
#pragma once

namespace atshost {

// Whether standard error is a terminal, where progress may be shown.
bool StderrIsTerminal();

}  // namespace atshost
