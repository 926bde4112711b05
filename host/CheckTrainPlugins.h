// atshost.exe's side of check-train (host/commands/check-train/PluginSide.h): the validator run
// as atshost.exe validate, a program of its own that supervises its own child, and the drive
// played by the run command's plug-in host in a supervised child, as atshost run plays it.
#pragma once

#include <memory>

#include "host/commands/check-train/PluginSide.h"

namespace atshost {

// argv as main received it, for the commands that repeat it.
std::unique_ptr<checktrain::PluginSide> CheckTrainPlugins(int argc, char** argv);

}  // namespace atshost
