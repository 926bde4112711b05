// atshost explain's command line: its usage, and what it asks for.
#pragma once

#include <string>

namespace atshost {

struct ExplainCommandLine {
    std::string recording;
    bool help = false;
};

// The usage of atshost explain, for --help and for mistakes on its command line.
const char* ExplainUsage();

// Fills command from argv[2] on; returns kExitSuccess or, after saying what is wrong, the
// status to exit with.
int ParseExplainCommandLine(int argc, char** argv, ExplainCommandLine& command);

}  // namespace atshost
