// atshost check-train FOLDER: a train folder's plug-in and wiring checked the way the simulator
// will read them.
#pragma once

namespace atshost {

// The whole command, from argv[2] on; returns the exit status.
int CheckTrain(int argc, char** argv);

}  // namespace atshost
