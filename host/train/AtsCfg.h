// ats.cfg as openBVE reads it: the whole file in the train's encoding with every CR and LF
// removed (so that lines are joined, not split, and nothing is trimmed); only a text of more than
// 260 characters is read line by line instead, its first line that holds anything after ';'
// comments are cut and the line trimmed; a name the host cannot find is read once more as
// Windows-1252. The same steps on the file's own encoding give the path its author meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/train/Text.h"
#include "host/train/TrainHosts.h"
#include "host/train/TrainPath.h"

namespace atshost::train {

// More UTF-16 characters than this and the host reads ats.cfg line by line.
inline constexpr std::size_t kAtsCfgJoinedLimit = 260;

struct PluginPathAttempt {
    TextEncoding encoding = TextEncoding::kUtf8;  // how the file was read for it
    std::string text;                             // the path as the host combines it
    ResolvedPath resolved;
    // Found only once the trailing spaces and periods are removed, as Windows does to a name.
    bool foundWithoutTrailingSpace = false;
};

struct AtsCfg {
    int contentLines = 0;     // lines that hold more than white space
    int firstLine = 0;        // the first of them (1-based), where the path starts
    bool lineByLine = false;  // the text is over kAtsCfgJoinedLimit
    std::vector<PluginPathAttempt> hostAttempts;  // in the host's order; the last decides
    bool hostFinds = false;
    PluginPathAttempt asWritten;  // the same steps on the encoding the file was written in
    DecodedText written;
};

// bytes of ats.cfg in folder (the train folder), read as host reads it.
AtsCfg ReadAtsCfg(const std::string& folder, std::string_view bytes, const TrainHost& host);

}  // namespace atshost::train
