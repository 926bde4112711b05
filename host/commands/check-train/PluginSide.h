// What check-train asks of the DLLs a train names beyond their files: the validator's file and
// export checks, and the discovery drive, which only a program that loads DLLs can make. The
// program hands the command its own (host/Main.cpp): atshost.exe the validate command and the run
// command's supervised child; this machine's atshost none, and the command for atshost.exe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/outputs/RunOutputs.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"

namespace atshost::checktrain {

// One of the validator's checks as its report gives it.
struct ValidatorLine {
    std::string id;
    std::string family;  // "file", "exports", ...
    std::string status;  // "PASS", "WARN", "FAIL", "SKIP"
    std::string summary;
};

class PluginSide {
  public:
    virtual ~PluginSide() = default;

    // Why this program does not load the DLL at path, of that PE machine, with the whole command
    // that does; empty when it does.
    virtual std::string NotLoadedHere(const std::string& path, unsigned peMachine) const = 0;
    // The command that prints the validator's full report on the DLL at path, of that machine.
    virtual std::string ValidateCommand(const std::string& path, unsigned peMachine) const = 0;
    // The validator's file and export checks on the DLL, each as a line; false with the reason
    // when the validator could not give its report.
    virtual bool Validate(const std::string& path, std::vector<ValidatorLine>& lines,
                          std::string& error) = 0;
    // Plays drive on a fresh load of the DLL, as atshost run plays a scenario, its outputs going
    // to files; a fault, a hang or a plug-in that ends its process ends it with report.fault.
    virtual void Drive(const std::string& path, const Scenario& drive, const RunOptions& options,
                       const OutputFiles& files, RunReport& report) = 0;
};

// The side of a program that loads no DLL: everything is left to atshost.exe, whose command
// repeats this one's arguments (argv as main received it).
std::unique_ptr<PluginSide> FilesOnlySide(int argc, char** argv);

}  // namespace atshost::checktrain
