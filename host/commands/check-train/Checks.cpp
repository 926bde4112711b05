#include "host/commands/check-train/Checks.h"

namespace atshost::checktrain {

void CheckAll(CheckRun& run) {
    CheckPlugins(run);
    CheckVehicle(run);
    CheckPanels(run);
    CheckSounds(run);
    CheckFiles(run);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string HostTitle(const train::TrainHost& host) {
    return std::string(host.title) + (host.verified ? "" : " (unverified)");
}

}  // namespace atshost::checktrain
