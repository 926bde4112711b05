// What atshost run does otherwise when it replays a recording: the options that cannot apply to
// one, the plug-in it plays where none is named (the one the recording names, if it is here),
// and what it says of the plug-in it plays against the one the recording was made with.
#pragma once

#include <string>
#include <vector>

#include "host/commands/run/RunCommand.h"
#include "host/commands/run/RunCommandLine.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// What makes the command line unusable with a recording among the scenarios; empty when nothing.
std::string ReplayRefusal(const Command& c, const std::vector<Scenario>& scenarios);

// Where the command names no plug-in and its one input is a recording, the plug-in the
// recording names (a build that loads DLLs plays it, if it is on this machine); else empty.
std::string RecordedPluginDefault(const Command& c, const std::vector<Scenario>& scenarios);

// The lines the summary's head gains for a recording: the plug-in it was made with, and whether
// the one played (pluginFile, empty for the logic linked in) is the same file.
std::string RecordedPluginLines(const Scenario& recording, const std::string& pluginFile);

}  // namespace atshost
