// The simulators whose reading of a train folder check-train follows, one row each: which files
// they read and how. openBVE's rules are its published code; BVE 4, 5 and 6 are closed, so their
// rows carry openBVE's rules or the published formats, and what they say is marked unverified.
#pragma once

#include <string_view>

#include "host/train/Text.h"

namespace atshost::train {

enum class TrainFormat {
    kBve4,  // train.dat, ats.cfg, panel and sound .cfg files
    kBve5,  // a "BveTs Vehicle" file naming the plug-in, panel and sound files
};

inline constexpr unsigned kMachineI386 = 0x14C;
inline constexpr unsigned kMachineX64 = 0x8664;

struct TrainHost {
    std::string_view name;   // for --host
    std::string_view title;  // for people: "openBVE"
    TrainFormat format;
    bool verified;           // false: its rules are assumed, and findings from them say so
    bool readsOpenBveFiles;  // .animated panels, extensions.cfg, the XML files, default sounds
    // How a file in no marked encoding is read: openBVE reads ats.cfg and .animated files in the
    // train's encoding (UTF-8 unless the player picks another) and guesses the .cfg files' from
    // their bytes; BVE 4 is taken to read the code page of the Japanese Windows it was made for.
    TextEncoding trainEncoding;
    bool guessesCfgEncoding;
    std::string_view pluginKey;  // the vehicle file's key (BVE 5/6); empty: ats.cfg
    unsigned pluginMachine;      // the PE machine the plug-in must be
};

extern const TrainHost kTrainHosts[];
extern const int kTrainHostCount;

// The host of that name, or null.
const TrainHost* FindTrainHost(std::string_view name);

// "openbve, bve4, bve5 or bve6".
const char* TrainHostNames();

}  // namespace atshost::train
