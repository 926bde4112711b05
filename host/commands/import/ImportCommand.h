// atshost import: a recording written as a scenario, whose run gives the replay's trace.
#pragma once

namespace atshost {

// argv[1] is "import". Exit status: 0 written, 2 unusable, 130 interrupted.
int ImportCommand(int argc, char** argv);

}  // namespace atshost
