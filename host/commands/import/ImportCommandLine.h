// atshost import's command line: its usage, and what it asks for.
#pragma once

#include <string>

namespace atshost {

struct ImportCommandLine {
    std::string recording;
    std::string output;  // the scenario to write
    bool help = false;
};

// The usage of atshost import, for --help and for mistakes on its command line.
const char* ImportUsage();

// Fills command from argv[2] on; returns kExitSuccess or, after saying what is wrong, the
// status to exit with.
int ParseImportCommandLine(int argc, char** argv, ImportCommandLine& command);

}  // namespace atshost
