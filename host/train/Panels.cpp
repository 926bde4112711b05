// Sections: shared; panel.cfg; panel2.cfg and the BVE 5/6 panel file; .animated objects.
#include "host/train/Panels.h"

#include <span>

#include "host/train/ConfigFile.h"
#include "host/train/FunctionScript.h"
#include "host/train/Text.h"

namespace atshost::train {

namespace {

// ---- Shared ----

struct ElementSection {
    std::string_view name;  // as KeyName gives it
    PanelElement element;
    bool hasRange;  // Minimum and Maximum map the value onto the element
};

constexpr ElementSection kPanel2Elements[] = {
    {"pilotlamp", PanelElement::kPilotLamp, false},
    {"needle", PanelElement::kNeedle, true},
    {"lineargauge", PanelElement::kLinearGauge, true},
    {"digitalnumber", PanelElement::kDigitalNumber, false},
    {"digitalgauge", PanelElement::kDigitalGauge, true},
};

// BVE 5/6's panel file has no linear gauge.
constexpr ElementSection kBve5Elements[] = {
    {"pilotlamp", PanelElement::kPilotLamp, false},
    {"needle", PanelElement::kNeedle, true},
    {"digitalnumber", PanelElement::kDigitalNumber, false},
    {"digitalgauge", PanelElement::kDigitalGauge, true},
};

// By name alone: the host splits a trailing number off a section's name ([Needle2] is a Needle).
const ElementSection* FindElement(std::span<const ElementSection> table, const CfgSection& s) {
    // A plain comparison is enough: ParseCfg has already lowered the section's name and cut its
    // number off, and the table's names are written that way. The pointer returned leads into the
    // table.
    for (const ElementSection& e : table) {
        if (e.name == s.name) return &e;
    }
    return nullptr;
}

// Fills in what is common to all uses: where the reference stands and how it was written. Kind,
// slot, digit and range are left to the caller; AddScript sets the slot alone and relies on the
// defaults of PanelUse for the rest.
PanelUse UseOf(const std::string& shown, const CfgSection& section, const CfgEntry& entry,
               PanelElement element) {
    PanelUse use;
    use.file = shown;
    use.line = entry.line;
    use.section = section.written;
    use.key = entry.key;
    use.written = entry.value;
    use.element = element;
    return use;
}

// The plug-in slots a script reads, as uses; the ones it cannot resolve as unchecked.
void AddScript(PanelFile& file, const CfgSection& section, const CfgEntry& entry,
               PanelElement element, bool postfix) {
    // One script can read several slots, and each gives a use or an unchecked record of its own. A
    // script that reads none leaves no trace in file.
    const std::vector<ScriptSlot> slots =
        postfix ? PluginSlotsOfPostfix(entry.value) : PluginSlotsOfInfix(entry.value);
    for (const ScriptSlot& s : slots) {
        if (!s.constant) {
            // The record keeps the whole script as written and names the unresolved index in the
            // reason, so two such reads in one script can be told apart.
            file.unchecked.push_back({entry.line, entry.key, entry.value,
                                      "its index " + s.index + " is worked out as it runs"});
            continue;
        }
        PanelUse use = UseOf(file.shown, section, entry, element);
        use.slot = s.slot;
        file.uses.push_back(std::move(use));
    }
}

// Records a use if the subject reads a plug-in slot or the atc slot. The host's own subjects add
// nothing, and an unknown one is listed if reportUnknown asks for it.
void AddSubject(PanelFile& file, const CfgSection& section, const CfgEntry& entry,
                const ElementSection& element, bool reportUnknown) {
    const Subject subject = ParseSubject(entry.value);
    if (subject.kind == SubjectKind::kUnknown && reportUnknown) {
        file.unknownSubjects.push_back({entry.line, section.written, entry.value});
    }
    if (subject.kind != SubjectKind::kPluginSlot && subject.kind != SubjectKind::kAtc) return;
    PanelUse use = UseOf(file.shown, section, entry, element.element);
    use.kind = subject.kind;
    use.slot = subject.slot;
    // "ats" without a number still makes a use, of slot 0; this flag is what tells it from a
    // written "ats0".
    use.slotParsed = subject.slotParsed;
    use.digit = subject.digit;
    // The limits are kept as text and not parsed here. A missing key leaves the field of the use
    // as it was.
    if (element.hasRange) {
        if (const CfgEntry* e = FindKey(section, "Minimum")) use.minimum = e->value;
        if (const CfgEntry* e = FindKey(section, "Maximum")) use.maximum = e->value;
    }
    file.uses.push_back(std::move(use));
}

// Takes at most one source for the value from each section whose name is in table: Function first,
// then FunctionRPN, then Subject. Sections of other names are passed over.
void ReadElements(PanelFile& file, const CfgFile& cfg, std::span<const ElementSection> table,
                  bool reportUnknown) {
    for (const CfgSection& section : cfg.sections) {
        const ElementSection* element = FindElement(table, section);
        if (element == nullptr) continue;
        // A function replaces the subject.
        if (const CfgEntry* f = FindKey(section, "Function")) {
            // FindKey compares whole keys, so "Function" does not match a "FunctionRPN" entry. The
            // last argument tells AddScript which notation to read.
            AddScript(file, section, *f, element->element, false);
        } else if (const CfgEntry* f = FindKey(section, "FunctionRPN")) {
            AddScript(file, section, *f, element->element, true);
        } else if (const CfgEntry* s = FindKey(section, "Subject")) {
            AddSubject(file, section, *s, *element, reportUnknown);
        }
    }
}

}  // namespace

const char* PanelElementName(PanelElement element) {
    switch (element) {
        case PanelElement::kPilotLamp:
            return "PilotLamp";
        case PanelElement::kNeedle:
            return "Needle";
        case PanelElement::kLinearGauge:
            return "LinearGauge";
        case PanelElement::kDigitalNumber:
            return "DigitalNumber";
        case PanelElement::kDigitalGauge:
            return "DigitalGauge";
        case PanelElement::kAtcNeedle:
            return "ATC needle";
        case PanelElement::kAnimated:
            return "animated object";
    }
    // A value that none of the cases names ends here, so the caller gets a string and not a null
    // pointer.
    return "?";
}

// ---- panel.cfg ----

PanelFile ReadPanelCfg(const std::string& shown, std::string_view text) {
    PanelFile file;
    file.format = PanelFormat::kPanelCfg;
    file.shown = shown;
    // The loop runs over a member of a temporary; binding the range to it keeps the whole CfgFile
    // alive until the loop ends.
    for (const CfgSection& section : ParseCfg(text, kOpenBveSyntax).sections) {
        if (section.name != "speedometer" && section.name != "speedindicator") continue;
        // The key's presence is what counts. Its value is recorded as written but does not choose
        // the slot, which is kAtcSlot.
        if (const CfgEntry* atc = FindKey(section, "ATC")) {
            PanelUse use = UseOf(shown, section, *atc, PanelElement::kAtcNeedle);
            use.kind = SubjectKind::kAtc;
            use.slot = kAtcSlot;
            file.uses.push_back(std::move(use));
        }
    }
    return file;
}

// ---- panel2.cfg and the BVE 5/6 panel file ----

PanelFile ReadPanel2Cfg(const std::string& shown, std::string_view text) {
    PanelFile file;
    file.format = PanelFormat::kPanel2Cfg;
    file.shown = shown;
    const CfgFile cfg = ParseCfg(text, kOpenBveSyntax);
    // PanelFile starts with this true, so that the formats without the key pass. Here it must be
    // false until the key is found.
    file.hasDaytimeImage = false;
    for (const CfgSection& section : cfg.sections) {
        // Any [This] section with the key will do, and its value is not looked at.
        if (section.name == "this" && FindKey(section, "DaytimeImage")) {
            file.hasDaytimeImage = true;
        }
    }
    ReadElements(file, cfg, kPanel2Elements, true);
    return file;
}

// kBveTsSyntax makes the parser pass over the first line and cut comments at '#' as well as ';'.
// No DaytimeImage is looked for, so hasDaytimeImage stays true.
PanelFile ReadBve5Panel(const std::string& shown, std::string_view text) {
    PanelFile file;
    file.format = PanelFormat::kBve5Panel;
    file.shown = shown;
    // BVE 5/6's own subject names are not published: only ats<i> is taken for certain, and no
    // other subject is called unknown.
    ReadElements(file, ParseCfg(text, kBveTsSyntax), kBve5Elements, false);
    return file;
}

// ---- .animated objects ----

PanelFile ReadAnimated(const std::string& shown, std::string_view text) {
    // No element table is used here: outside [Include], a key's ending decides how its value is
    // read, whatever the section is called.
    PanelFile file;
    file.format = PanelFormat::kAnimated;
    file.shown = shown;
    for (const CfgSection& section : ParseCfg(text, kOpenBveSyntax).sections) {
        if (section.name == "include") {
            // The names are collected with their line numbers but the files are not opened, so
            // following them is left to the caller.
            for (const auto& [line, name] : section.plainLines)
                file.includes.emplace_back(line, name);
            continue;
        }
        for (const CfgEntry& entry : section.entries) {
            // Lowered and freed of white space, so "State Function RPN" ends in "functionrpn" too.
            const std::string key = KeyName(entry.key);
            // No key can have more than one of the three endings: "functionrpn" does not end in
            // "function". The order of the tests therefore does not affect the result.
            if (key.ends_with("functionrpn")) {
                AddScript(file, section, entry, PanelElement::kAnimated, true);
            } else if (key.ends_with("function")) {
                AddScript(file, section, entry, PanelElement::kAnimated, false);
            } else if (key.ends_with("script")) {
                // A script file is recorded whatever its value is, because nothing here opens it.
                file.unchecked.push_back(
                    {entry.line, entry.key, entry.value, "it is a program the host runs"});
            }
        }
    }
    return file;
}

}  // namespace atshost::train
