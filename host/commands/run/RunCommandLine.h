// atshost run's command line: its options, its help text, and what it asks for.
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
    std::string train;  // --train: the folder the vehicle spec, slot names and DLL come from
    const HostProfile* host = nullptr;
    bool markUnwritten = false;
    bool noLimit = false;
    bool explain = false;
    bool help = false;
};

// Says what is wrong on standard error; returns the exit status of an unusable command.
int Unusable(const std::string& message);

// Fills c from args, the words after "run". With --help, prints the help text and sets c.help.
// Returns kExitSuccess or, after saying what is wrong, the status to exit with.
int ParseCommandLine(const std::vector<std::string>& args, Command& c);

}  // namespace atshost
