// The wiring: each panel reference to a plug-in slot and each sound slot of the ATS section, by
// the rules the host reads them with; the files each sound names.
#include <map>

#include "abi/HostRecords.h"
#include "host/commands/check-train/Checks.h"
#include "host/train/ConfigFile.h"

namespace atshost::checktrain {

namespace {

// Slots 0 and 255 are inside; -1 and 256 are not. The slot stays a 64-bit number up to here, so a
// large one from a file is compared as it is and not cut down to one that would fit.
bool InArrays(std::int64_t slot) { return slot >= 0 && slot < ats::kHostArraySize; }

// "256 slots, 0 to 255", as messages say the host's arrays.
std::string Slots() {
    return std::to_string(ats::kHostArraySize) + " slots, 0 to " +
           std::to_string(ats::kHostArraySize - 1);
}

// Gives the setting back much as it stands in the file, for instance "[PilotLamp] Subject =
// ats12", so that it can be searched for.
std::string Element(const train::PanelUse& use) {
    return "[" + use.section + "] " + use.key + " = " + use.written;
}

// CheckPanels asks only whether this is empty, so the names are run together with nothing between
// them; add a separator before showing it to anyone. XML files count too, so a train with nothing
// but an XML panel is not said to have no panel file.
std::string PanelFileList(const train::Train& t) {
    std::string list;
    for (const train::Bve4Train& b : t.bve4) {
        for (const train::PanelFile& p : b.panels) list += p.shown;
        for (const std::string& x : b.xmlFiles) list += x;
    }
    for (const train::Bve5Train& v : t.bve5) {
        for (const train::PanelFile& p : v.panels) list += p.shown;
    }
    return list;
}

void CheckPanelFile(CheckRun& run, const train::PanelFile& file, const train::TrainHost& host) {
    // Only the panel2.cfg format is held to this; the other formats have no [This] rule here.
    if (file.format == train::PanelFormat::kPanel2Cfg && !file.hasDaytimeImage) {
        run.findings.Add("panel-no-this", file.shown, 0,
                         "there is no [This] section with a DaytimeImage, so openBVE builds no "
                         "panel from this file",
                         "Add [This] with DaytimeImage = the panel's picture.");
    }
    for (const train::UnknownSubject& u : file.unknownSubjects) {
        run.findings.Add("panel-subject-unknown", file.shown, u.line,
                         "[" + u.section + "] Subject = " + u.written + " is no subject " +
                             HostTitle(host) + " knows, so the element shows a constant 1",
                         "Use a subject of the host's; the plug-in's panel slot N is atsN.");
    }
    for (const train::UncheckedScript& s : file.unchecked) {
        // A script is a program, and the slots it reads cannot be told from its text, so the
        // advice is to look by hand. Other keys hold an index, which the check can follow once it
        // is a constant.
        const bool program = train::KeyName(s.key).ends_with("script");
        run.findings.Add("animated-not-checkable", file.shown, s.line,
                         s.key + " = " + s.written + " is not checked: " + s.why,
                         program ? "Nothing to change; check by hand which slots it reads."
                                 : "Nothing to change; where the slot is fixed, a constant index "
                                   "lets the check follow it.");
    }
}

}  // namespace

// Works in two passes: first what is wrong with each panel file as such, then each reference in
// the wiring gathered from the files. A reference gets at most one finding, because the tests run
// from the most particular to the most general and stop at the first that applies.
void CheckPanels(CheckRun& run) {
    if (PanelFileList(run.train).empty()) {
        run.findings.NotApplicable("panel", "no panel file");
        return;
    }
    for (const train::Bve4Train& b : run.train.bve4) {
        for (const train::PanelFile& p : b.panels) CheckPanelFile(run, p, *b.host);
    }
    for (const train::Bve5Train& v : run.train.bve5) {
        // The host named in the messages is the last in the list, so this relies on the BVE 5/6
        // host being put there, and on the list not being empty when there is a BVE 5/6 train.
        for (const train::PanelFile& p : v.panels) CheckPanelFile(run, p, *run.train.hosts.back());
    }
    for (const train::PanelUse& use : run.train.wiring.panel) {
        // Has to come before the range test: slot 271 is past 255 as well, and the reference would
        // be reported under panel-index-range instead.
        if (use.kind == train::SubjectKind::kAtc) {
            run.findings.Add("panel-atc", use.file, use.line,
                             Element(use) +
                                 " reads slot 271, which a BVE 4 plug-in cannot write "
                                 "(its panel has 256 slots): it always shows 0",
                             "Read the slot the plug-in writes with atsN.");
            continue;
        }
        // The host falls back to slot 0 here, which is within range, so the test below would not
        // notice anything.
        if (!use.slotParsed) {
            run.findings.Add("panel-subject-index", use.file, use.line,
                             Element(use) +
                                 " has no slot number right after ats, so the host "
                                 "reads slot 0",
                             "Write the slot's number right after ats: ats12, or ats12d1 for a "
                             "digit of it.");
            continue;
        }
        // A reference to ats255 passes, while ats256 is reported with slot 256.
        if (!InArrays(use.slot)) {
            Finding& f = run.findings.Add(
                "panel-index-range", use.file, use.line,
                Element(use) + " reads panel slot " + std::to_string(use.slot) +
                    ", but hosts pass the plug-in " + Slots() + ": it always shows 0",
                "Wire a slot the plug-in writes.");
            f.fields = {{"slot", std::to_string(use.slot)}};
        }
    }
}

// Goes through the entries of each sound file first, for lines that are ignored or overridden, and
// then through the wiring, for the slots and their files. The pointers collected lead into
// run.train, which is not changed here.
void CheckSounds(CheckRun& run) {
    std::vector<const train::SoundFile*> files;
    for (const train::Bve4Train& b : run.train.bve4) {
        for (const train::SoundFile& s : b.sounds) files.push_back(&s);
    }
    for (const train::Bve5Train& v : run.train.bve5) {
        for (const train::SoundFile& s : v.sounds) files.push_back(&s);
    }
    // Default sounds need no sound file, so a train that has only those is still checked.
    if (files.empty() && run.train.wiring.sound.empty()) {
        run.findings.NotApplicable("sound", "no sound file and no default sound");
        return;
    }
    for (const train::SoundFile* file : files) {
        // Made anew for each file, so the same slot in two sound files is not a duplicate.
        std::map<std::int64_t, int> lastLine;
        for (const train::SoundEntry& e : file->entries) {
            // Without a number there is no slot to remember, so the entry must not reach the map.
            if (!e.indexed) {
                run.findings.Add("sound-entry-invalid", file->shown, e.line,
                                 Quoted(e.written.empty() ? e.key : e.key + " = " + e.written) +
                                     " in the ATS section has no slot number, so the host "
                                     "ignores it",
                                 "Write the line as SLOT = FILE, such as 12 = warning.wav.");
                continue;
            }
            if (const auto it = lastLine.find(e.slot); it != lastLine.end()) {
                run.findings.Add("sound-index-duplicate", file->shown, it->second,
                                 "slot " + std::to_string(e.slot) + " is given again on line " +
                                     std::to_string(e.line) + ", and the host keeps the last",
                                 "Give each slot one line.");
            }
            lastLine[e.slot] = e.line;
        }
    }
    for (const train::SoundUse& s : run.train.wiring.sound) {
        if (s.isDefault) {
            run.findings.Add("sound-default-file", s.file, 0,
                             "openBVE plays " + s.written +
                                 " from the train folder on sound slot " + std::to_string(s.slot) +
                                 ", as the sound file gives that slot no file of its own",
                             "Give slot " + std::to_string(s.slot) +
                                 " a line in the ATS section if the plug-in uses it for another "
                                 "sound, or remove the file.");
            continue;
        }
        const std::string entry = std::to_string(s.slot) + " = " + s.written;
        // A slot out of range is reported for that alone; whether its file is there makes no
        // difference to a sound that cannot be played.
        if (!InArrays(s.slot)) {
            Finding& f = run.findings.Add("sound-index-range", s.file, s.line,
                                          entry + ": slot " + std::to_string(s.slot) +
                                              " is outside the " + Slots() +
                                              ", that hosts pass, so the plug-in can never "
                                              "play it",
                                          "Use a slot the plug-in writes.");
            f.fields = {{"slot", std::to_string(s.slot)}};
            continue;
        }
        // An entry without a name is caught first, as there is no path to speak of. Then a path
        // the host refuses is told apart from one that is well formed but leads to no file,
        // because the remedy differs. All three share one id, and an entry gets at most one of
        // them.
        if (s.written.empty()) {
            run.findings.Add("sound-file-missing", s.file, s.line,
                             "slot " + std::to_string(s.slot) + " names no file",
                             "Name the sound's file, relative to the folder of this file.");
        } else if (s.resolved.resolution == train::Resolution::kMalformed) {
            run.findings.Add("sound-file-missing", s.file, s.line,
                             entry + ": the host refuses the path: " + s.resolved.reason,
                             "Name the sound's file relative to the folder of this file.");
        } else if (s.resolved.resolution == train::Resolution::kMissing) {
            Finding& f = run.findings.Add(
                "sound-file-missing", s.file, s.line,
                entry + ": the file is not there (" +
                    train::Shown(run.train.folder, s.resolved.path) + "), so the slot is silent",
                "Add the file, or correct its path (relative to the folder of this file).");
            f.fields = {{"slot", std::to_string(s.slot)}};
        }
    }
}

}  // namespace atshost::checktrain
