// BVE 5/6's files: the format line every one starts with ("BveTs Vehicle 2.00", optionally
// ":encoding" with no spaces around the colon; UTF-8 without one), and the vehicle file's keys
// that name the plug-ins, the panel and the sounds, each relative to the vehicle file.
#pragma once

#include <string>
#include <string_view>

#include "host/train/Text.h"

namespace atshost::train {

struct BveTsHeader {
    std::string kind;           // "vehicle", "instrument panel", ... (lowered)
    std::string version;        // "2.00"
    std::string encodingName;   // as written after the colon; empty: none
    bool spacedColon = false;   // spaces on a side of the colon, which the format forbids
    bool encodingKnown = true;  // false: a name this reader does not know
    TextEncoding encoding = TextEncoding::kUtf8;
};

// The format line of a BVE 5/6 file; false if bytes do not start with one ("BveTs ", a kind,
// and a version that starts with a digit).
bool ReadBveTsHeader(std::string_view bytes, BveTsHeader& header);

struct VehicleKey {
    int line = 0;  // 0: not in the file
    std::string value;
};

struct VehicleFile {
    BveTsHeader header;
    VehicleKey panel, sound, ats32, ats64;
};

// text is the file decoded.
VehicleFile ReadVehicleFile(const BveTsHeader& header, std::string_view text);

}  // namespace atshost::train
