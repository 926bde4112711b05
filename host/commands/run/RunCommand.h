// atshost run: the command line, the scenarios it names, the outputs and the verdict. The plug-in
// itself is reached through a PluginHost: this build's linked logic, or a DLL played in a
// supervised child process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/outputs/RunOutputs.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// A call into the plug-in gets this long to return unless --timeout says otherwise.
inline constexpr std::uint32_t kDefaultCallTimeoutMs = 3000;
// Runs beyond these are refused before they start unless --no-limit is given.
inline constexpr std::uint64_t kMaxPlannedFrames = 100'000'000;
inline constexpr std::uint64_t kMaxTraceBytes = 10'000'000'000;

// The plug-in a run plays, and how its calls are made.
class PluginHost {
  public:
    virtual ~PluginHost() = default;
    // The plug-in as the summary's first line names it.
    virtual std::string Describe() const = 0;
    // The plug-in's file; empty for the logic linked in.
    virtual std::string PluginFile() const { return {}; }
    // Plays one checked scenario on a fresh load of the plug-in, with the outputs files names;
    // a fault, a hang or a plug-in that ends the process ends the run with report.fault set.
    virtual void Play(const Scenario& scenario, const RunOptions& options, const OutputFiles& files,
                      RunReport& report) = 0;
};

// What the command line asks of the plug-in; pluginPath is empty when none was named.
struct PluginRequest {
    int argc = 0;  // the command line as main received it, for advice that repeats it
    char** argv = nullptr;
    std::string pluginPath;
    // Where no plug-in is named and a recording is replayed: the plug-in it names, to load if it is
    // on this machine (a build that loads DLLs).
    std::string recordedPlugin;
    std::uint32_t timeoutMs = kDefaultCallTimeoutMs;
    bool timeoutGiven = false;
};

// Made by the build: the linked logic natively, a supervised DLL on Windows. Null with the
// reason in error when the request cannot be met.
std::unique_ptr<PluginHost> MakePluginHost(const PluginRequest& request, std::string& error);

// argv[1] is "run". Exit status: see host/platform/ExitStatus.h.
int RunCommand(int argc, char** argv);

}  // namespace atshost
