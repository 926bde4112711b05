/*
 * Reads both sound formats through one function, which gathers the plug-in's sections from the
 * parsed file into a single list in line order. The two entry points differ in the syntax they
 * give ParseCfg and in whether [Plugin] counts as [Ats].
 */
#include "host/train/Sounds.h"

#include <algorithm>

#include "host/train/ConfigFile.h"

namespace atshost::train {

namespace {

constexpr std::string_view kSoundCfgHeader = "Version 1.0";

SoundFile Read(const std::string& shown, const CfgFile& cfg, bool pluginAlias) {
    SoundFile file;
    file.shown = shown;
    file.headerFound = cfg.headerFound;
    for (const CfgSection& section : cfg.sections) {
        // The host splits a trailing number off a section's name, so [Ats2] is [Ats] too.
        if (section.line == 0) continue;
        if (section.name != "ats" && !(pluginAlias && section.name == "plugin")) continue;
        // Several sections may match; the line of the first is kept.
        if (file.atsSectionLine == 0) file.atsSectionLine = section.line;
        for (const CfgEntry& e : section.entries) {
            file.entries.push_back({e.line, e.key, e.indexed, e.index, e.value});
        }
        // A line without '=' is kept with its whole text as the key, so that it is not lost to the
        // caller.
        for (const auto& [line, text] : section.plainLines) {
            file.entries.push_back({line, text, false, 0, {}});
        }
    }
    std::stable_sort(file.entries.begin(), file.entries.end(),
                     [](const SoundEntry& a, const SoundEntry& b) { return a.line < b.line; });
    return file;
}

}  // namespace

SoundFile ReadSoundCfg(const std::string& shown, std::string_view text) {
    return Read(shown, ParseCfg(text, CfgSyntax{";", kSoundCfgHeader, false}), true);
}

SoundFile ReadBve5Sound(const std::string& shown, std::string_view text) {
    return Read(shown, ParseCfg(text, kBveTsSyntax), false);
}

}  // namespace atshost::train
