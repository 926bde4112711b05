// atshost explain: what the simulator did in a recording, in the terms of the host profiles, and
// which profile it matches, row by row.
#pragma once

namespace atshost {

// argv[1] is "explain". Exit status: 0 a profile matches with no differences, 1 none does, 2 an
// unreadable recording or command line.
int ExplainCommand(int argc, char** argv);

}  // namespace atshost
