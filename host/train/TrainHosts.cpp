/*
 * Holds the table of simulator rules that the rest of the train reader points into, and looks rows
 * up by name. Callers keep pointers to these static rows instead of copies, so a host can be
 * identified by its address for the whole run. The list of names is built from the same table, so
 * a new row shows up there by itself.
 */
#include "host/train/TrainHosts.h"

#include <string>

namespace atshost::train {

const TrainHost kTrainHosts[] = {
    {
        .name = "openbve",
        .title = "openBVE",
        .format = TrainFormat::kBve4,
        .verified = true,
        .readsOpenBveFiles = true,
        .trainEncoding = TextEncoding::kUtf8,
        .guessesCfgEncoding = true,
        .pluginKey = {},
        .pluginMachine = kMachineI386,
    },
    {
        .name = "bve4",
        .title = "BVE 4",
        .format = TrainFormat::kBve4,
        .verified = false,
        .readsOpenBveFiles = false,
        .trainEncoding = TextEncoding::kShiftJis,
        .guessesCfgEncoding = false,
        .pluginKey = {},
        .pluginMachine = kMachineI386,
    },
    {
        .name = "bve5",
        .title = "BVE 5",
        .format = TrainFormat::kBve5,
        .verified = false,
        .readsOpenBveFiles = false,
        .trainEncoding = TextEncoding::kUtf8,
        .guessesCfgEncoding = false,
        .pluginKey = "Ats32",
        .pluginMachine = kMachineI386,
    },
    {
        .name = "bve6",
        .title = "BVE 6",
        .format = TrainFormat::kBve5,
        .verified = false,
        .readsOpenBveFiles = false,
        .trainEncoding = TextEncoding::kUtf8,
        .guessesCfgEncoding = false,
        .pluginKey = "Ats64",
        .pluginMachine = kMachineX64,
    },
};
// Counted here because the header declares the array without a size, so other files cannot apply
// sizeof to it.
const int kTrainHostCount = sizeof kTrainHosts / sizeof kTrainHosts[0];

// The match is exact and case-sensitive: "bve5" finds its row, "BVE5" gives null, so callers must
// test the result.
const TrainHost* FindTrainHost(std::string_view name) {
    for (const TrainHost& host : kTrainHosts) {
        if (host.name == name) return &host;
    }
    return nullptr;
}

const char* TrainHostNames() {
    // Built once, on the first call, and kept static so that the returned pointer stays valid.
    static const std::string names = [] {
        std::string list;
        for (int i = 0; i < kTrainHostCount; ++i) {
            if (i > 0) list += i + 1 == kTrainHostCount ? " or " : ", ";
            list += kTrainHosts[i].name;
        }
        return list;
    }();
    return names.c_str();
}

}  // namespace atshost::train
