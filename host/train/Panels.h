// The panel files' references to the plug-in's panel: openBVE's panel.cfg (only the ATC needle
// reads a plug-in slot), panel2.cfg (Subject, or Function in infix), .animated objects (every
// ...Function key in infix, ...FunctionRPN in postfix; ...Script files cannot be checked), and
// the BVE 5/6 instrument panel file (Subject, read with panel2.cfg's grammar).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/train/Wiring.h"

namespace atshost::train {

enum class PanelFormat { kPanelCfg, kPanel2Cfg, kAnimated, kBve5Panel };

// A subject the host does not know, which shows a constant 1.
struct UnknownSubject {
    int line = 0;
    std::string section;
    std::string written;
};

// A script whose plug-in slots cannot be worked out without running it.
struct UncheckedScript {
    int line = 0;
    std::string key;
    std::string written;
    std::string why;
};

struct PanelFile {
    PanelFormat format = PanelFormat::kPanel2Cfg;
    std::string shown;       // relative to the train folder
    bool readByHost = true;  // false: the host reads another panel file instead
    std::vector<PanelUse> uses;
    std::vector<UnknownSubject> unknownSubjects;
    std::vector<UncheckedScript> unchecked;
    bool hasDaytimeImage = true;  // panel2.cfg: [This] DaytimeImage, without which no panel
    // .animated: the files of [Include] sections, which the host reads as part of this one.
    std::vector<std::pair<int, std::string>> includes;
};

// text is the file decoded; shown names it in the uses.
PanelFile ReadPanelCfg(const std::string& shown, std::string_view text);
PanelFile ReadPanel2Cfg(const std::string& shown, std::string_view text);
PanelFile ReadAnimated(const std::string& shown, std::string_view text);
PanelFile ReadBve5Panel(const std::string& shown, std::string_view text);

}  // namespace atshost::train
