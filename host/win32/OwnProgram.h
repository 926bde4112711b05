// This program as Windows names and starts it: its own path, and an argument written so that the
// command-line parser a started program uses takes it back as it was.
#pragma once

#include <string>

namespace atshost {

// The full path of this program's executable, in UTF-8, however long.
std::string OwnProgramPath();

// arg as one word of a command line, quoted (and its backslashes and quotes escaped) where
// Windows' command-line parser would otherwise split or change it.
std::string CommandLineWord(const std::string& arg);

}  // namespace atshost
