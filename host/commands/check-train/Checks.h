// The checks of check-train, one function per family of findings, each over the train as its
// hosts read it (host/train/) and adding its findings to the run.
#pragma once

#include <string>
#include <vector>

#include "host/commands/check-train/Registry.h"
#include "host/train/TrainFolder.h"

namespace atshost::checktrain {

// A plug-in a host loads for the train, as the report shows it.
struct PluginLine {
    const train::TrainHost* host = nullptr;
    std::string file;  // ats.cfg or the vehicle file
    int line = 0;
    std::string key;      // "ats.cfg", "Ats32", "Ats64"
    std::string written;  // the path as written
    std::string path;     // the DLL, relative to the train folder when inside it
    std::string machine;  // "32-bit x86 (i386)"; empty when the file could not be read
    bool usable = false;  // there, a DLL, of the machine the host loads
};

struct CheckRun {
    explicit CheckRun(const train::Train& t) : train(t) {}
    const train::Train& train;
    Findings findings;
    std::vector<PluginLine> plugins;
};

void CheckPlugins(CheckRun& run);
void CheckVehicle(CheckRun& run);
void CheckPanels(CheckRun& run);
void CheckSounds(CheckRun& run);
void CheckFiles(CheckRun& run);

// Every family in turn.
void CheckAll(CheckRun& run);

// "'text'", for the text of a file quoted in a message.
std::string Quoted(const std::string& text);

// The host named in a message, "openBVE", with "(unverified)" for a host whose rules are assumed.
std::string HostTitle(const train::TrainHost& host);

}  // namespace atshost::checktrain
