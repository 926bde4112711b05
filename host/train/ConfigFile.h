// The INI-like syntax of openBVE's train files (panel.cfg, panel2.cfg, sound.cfg, .animated,
// extensions.cfg) and of BVE 5/6's: a comment runs from its character to the end of the line;
// "[Name]" starts a section (inner spaces removed, trailing digits split off as its number);
// "key = value" is an entry, indexed when the key is an integer; other lines are kept as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace atshost::train {

struct CfgEntry {
    int line = 0;
    std::string key;    // trimmed, as written
    std::string value;  // trimmed
    bool indexed = false;
    std::int64_t index = 0;  // the key's number when indexed (negative ones too)
};

struct CfgSection {
    int line = 0;         // 0 for the lines before the first section
    std::string name;     // lowered, without spaces and the trailing digits
    int number = -1;      // the trailing digits of [Car3], -1 for none
    std::string written;  // between the brackets, as written
    std::vector<CfgEntry> entries;
    std::vector<std::pair<int, std::string>> plainLines;  // lines without '='
};

struct CfgSyntax {
    std::string_view comments = ";";
    std::string_view header;  // expected alone on a line before the first section; empty: none
    bool firstLineIsHeader = false;  // BVE 5/6: the first line is the format line, not content
};

// openBVE's files; BVE 5/6's, which also take '#' for comments and start with a format line.
inline constexpr CfgSyntax kOpenBveSyntax{";", {}, false};
inline constexpr CfgSyntax kBveTsSyntax{"#;", {}, true};

struct CfgFile {
    std::vector<CfgSection> sections;  // the first holds what precedes any section
    bool headerFound = false;
};

CfgFile ParseCfg(std::string_view utf8, const CfgSyntax& syntax);

// The key without spaces, lowered: how the host matches keys and names.
std::string KeyName(std::string_view key);

// The last entry of the section whose key is key (compared as KeyName does), or null.
const CfgEntry* FindKey(const CfgSection& section, std::string_view key);

}  // namespace atshost::train
