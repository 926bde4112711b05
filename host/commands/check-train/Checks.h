// The checks of check-train, one function per family of findings, each over the train as its
// hosts read it (host/train/) and adding its findings to the run.
#pragma once

#include <string>
#include <vector>

#include "host/commands/check-train/PluginSide.h"
#include "host/commands/check-train/Registry.h"
#include "host/outputs/SlotUse.h"
#include "host/train/TrainFolder.h"

namespace atshost::checktrain {

// The discovery drive of one DLL, as it went.
struct DriveRecord {
    bool ran = false;      // played to its end, its record read
    bool faulted = false;  // ended by the plug-in's fault, hang or end of its process
    std::string profile;   // the host profile it was played as: "openbve"
    std::string specFrom;  // where its vehicle spec came from
    std::string scenario;  // the drive as scenario text
    std::uint64_t frames = 0;
    std::int64_t simulatedMs = 0;
    double seconds = 0;                     // how long it took
    std::string failure;                    // why it did not run to its end, when it did not
    std::vector<std::string> hostFailures;  // what the host refused or marked invalid: the first
    std::uint64_t hostFailureCount = 0;     // and how many in all
    SlotUse slots;
};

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
    std::string dll;      // usable: the DLL on disk
    unsigned peMachine = 0;

    // What loading it found (PluginCodeChecks.cpp).
    std::string notLoaded;  // why this program did not load it, with the command that does
    bool validated = false;
    std::vector<ValidatorLine> validation;  // one line per check of the validator's
    std::string validationError;            // why the validator did not run, when it did not
    std::string validateCommand;            // the command for the validator's full report
    DriveRecord drive;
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

// Every family that needs the train's files alone, in turn.
void CheckAll(CheckRun& run);

// What needs the plug-ins loaded: each usable DLL validated and driven through plugins, and the
// drive's record laid beside the wiring its host reads.
void CheckPluginCode(CheckRun& run, PluginSide& plugins);
void CheckDrive(CheckRun& run, const PluginLine& plugin);

// "2, 4 and 100 to 114": slots in increasing order, runs of three or more as ranges.
std::string SlotList(const std::vector<int>& slots);

// "'text'", for the text of a file quoted in a message.
std::string Quoted(const std::string& text);

// The host named in a message, "openBVE", with "(unverified)" for a host whose rules are assumed.
std::string HostTitle(const train::TrainHost& host);

}  // namespace atshost::checktrain
