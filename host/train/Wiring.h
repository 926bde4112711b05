// The train's wiring to its plug-in: every place a panel file reads a plug-in panel slot and
// every sound slot of the ATS section, each with its file and line, so that what a drive of the
// plug-in writes can be laid beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/train/PanelSubject.h"
#include "host/train/TrainPath.h"

namespace atshost::train {

enum class PanelElement {
    kPilotLamp,
    kNeedle,
    kLinearGauge,
    kDigitalNumber,
    kDigitalGauge,
    kAtcNeedle,  // panel.cfg's [Speedometer] ATC needle
    kAnimated,   // a function of an .animated object
};

// "PilotLamp", "Needle", ...
const char* PanelElementName(PanelElement element);

// One place that reads a plug-in panel slot.
struct PanelUse {
    std::string file;  // relative to the train folder
    int line = 0;
    std::string section;  // the section as written: "PilotLamp"
    std::string key;      // "Subject", "StateFunction", ...
    std::string written;  // the subject or script
    PanelElement element = PanelElement::kPilotLamp;
    SubjectKind kind = SubjectKind::kPluginSlot;  // kPluginSlot or kAtc
    bool constant = true;    // false: a script's index the checker cannot work out
    bool slotParsed = true;  // false: "ats" with no number, which reads slot 0
    std::int64_t slot = 0;
    int digit = -1;                // the dN of a subject, -1 for none
    std::string minimum, maximum;  // the element's range as written, when it has one
    bool readByHost = true;        // false: the host reads another panel file instead
};

// One sound slot of the plug-in's sound set.
struct SoundUse {
    std::string file;  // relative to the train folder; for a default slot the sound itself
    int line = 0;      // 0: a default slot the host fills without a line
    std::int64_t slot = 0;
    std::string written;  // the sound's path as written
    ResolvedPath resolved;
    bool isDefault = false;
    bool readByHost = true;
};

struct Wiring {
    std::vector<PanelUse> panel;
    std::vector<SoundUse> sound;
};

}  // namespace atshost::train
