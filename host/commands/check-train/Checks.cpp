/*
 * Runs the check families that need no plug-in loaded, one after another on the same run, and
 * builds wording that findings share: slot lists, quoted text and host titles.
 */
#include "host/commands/check-train/Checks.h"

namespace atshost::checktrain {

void CheckAll(CheckRun& run) {
    CheckPlugins(run);
    CheckVehicle(run);
    CheckPanels(run);
    CheckSounds(run);
    CheckFiles(run);
}

std::string SlotList(const std::vector<int>& slots) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < slots.size();) {
        std::size_t j = i;
        while (j + 1 < slots.size() && slots[j + 1] == slots[j] + 1) ++j;
        // A run of two stays two parts: 4, 5, 9 gives "4, 5 and 9", while 4, 5, 6, 9 gives "4 to 6
        // and 9".
        if (j > i + 1) {
            parts.push_back(std::to_string(slots[i]) + " to " + std::to_string(slots[j]));
        } else {
            for (std::size_t k = i; k <= j; ++k) parts.push_back(std::to_string(slots[k]));
        }
        i = j + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string HostTitle(const train::TrainHost& host) {
    return std::string(host.title) + (host.verified ? "" : " (unverified)");
}

}  // namespace atshost::checktrain
