// atshost run's command line: its usage, and what it asks for.
#pragma once

#include <string>
#include <vector>

#include "host/commands/run/RunCommand.h"
#include "host/hosts/HostProfile.h"

namespace atshost {

struct Command {
    std::vector<std::string> inputs;
    PluginRequest plugin;
    std::string trace, chart, html, golden, junit, json;
    const HostProfile* host = nullptr;
    bool markUnwritten = false;
    bool noLimit = false;
    bool explain = false;
    bool help = false;
};

// Says what is wrong on standard error; returns the exit status of an unusable command line.
int Unusable(const std::string& message);

// Fills command from argv[2] on; returns kExitSuccess or, after saying what is wrong, the
// status to exit with.
int ParseCommandLine(int argc, char** argv, Command& c);

}  // namespace atshost
