// atshost check-train FOLDER: a train folder's plug-in and wiring checked the way the simulator
// will read them.
#pragma once

#include "host/commands/check-train/PluginSide.h"

namespace atshost {

// The whole command, from argv[2] on, loading the train's DLLs through plugins; returns the exit
// status.
int CheckTrain(int argc, char** argv, checktrain::PluginSide& plugins);

}  // namespace atshost
