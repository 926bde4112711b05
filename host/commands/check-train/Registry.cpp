/*
 * Holds the one table of findings and implements the collection that a run of the checks fills. A
 * check passes a row id to Findings::Add, which looks the row up and stores a pointer to it, so
 * severity, family and need are read from the table and not repeated in a finding. Beside the
 * findings, the collection keeps the reasons why a need was not met or a family did not apply, and
 * NotChecked turns these into one answer per row. Needs beyond the train's files start out unmet,
 * so Unmet has to be called with an empty reason before a report can show their rows as checked.
 */
#include "host/commands/check-train/Registry.h"

#include <cstdio>
#include <stdexcept>

namespace atshost::checktrain {

namespace {

constexpr Severity kError = Severity::kError;
constexpr Severity kWarn = Severity::kWarn;
constexpr Severity kInfo = Severity::kInfo;
constexpr Needs kFiles = Needs::kTrainFiles;
constexpr Needs kDrive = Needs::kDiscoveryDrive;
// Kept apart from kDrive so that drive-fault counts as checked once a drive has begun, even if the
// plug-in never reached its end; the rows about slots need the whole drive.
constexpr Needs kDriven = Needs::kDriveStarted;
constexpr Needs kChild = Needs::kSupervisedChild;

// clang-format off
constexpr FindingRow kRows[] = {
    {"ats-cfg-missing", kInfo, "plugin", kFiles,
     "the train has an ats.cfg naming its plug-in (without one openBVE runs its built-in safety system)"},
    {"ats-cfg-joined", kError, "plugin", kFiles,
     "ats.cfg holds the path on one line (the host joins all lines into one path)"},
    {"ats-cfg-trailing-space", kWarn, "plugin", kFiles,
     "the path in ats.cfg ends with no space or period (found on Windows alone, which drops them)"},
    {"ats-cfg-long", kInfo, "plugin", kFiles,
     "ats.cfg is at most 260 characters (a longer one is read by its first line alone)"},
    {"plugin-path-malformed", kError, "plugin", kFiles,
     "each plug-in path is relative, with none of : * ? \" < > | (the host refuses those)"},
    {"plugin-missing", kError, "plugin", kFiles,
     "each plug-in DLL named (ats.cfg, Ats32, Ats64) is there"},
    {"plugin-not-dll", kError, "plugin", kFiles,
     "each plug-in named is a Windows DLL"},
    {"plugin-machine", kError, "plugin", kFiles,
     "each DLL's machine fits what names it: 32-bit x86 for ats.cfg and Ats32, x86-64 for Ats64"},
    {"vehicle-no-plugin", kInfo, "plugin", kFiles,
     "a BVE 5/6 vehicle file names a plug-in for each simulator (Ats32 for BVE 5, Ats64 for BVE 6)"},
    {"plugin-validation", kError, "plugin", kChild,
     "each DLL passes the validator's file and export checks, run in the supervised child"},
    {"plugin-validation-warning", kWarn, "plugin", kChild,
     "each DLL gets no warning from the validator's file and export checks"},

    {"train-dat-missing", kError, "vehicle", kFiles,
     "a train with ats.cfg has the train.dat without which no host loads it"},
    {"train-dat-header", kError, "vehicle", kFiles,
     "train.dat starts with a format line openBVE reads (it refuses the file otherwise)"},
    {"train-dat-value", kWarn, "vehicle", kFiles,
     "each train.dat value the vehicle spec comes from is one the host takes as written"},
    {"hold-brake-ignored", kInfo, "vehicle", kFiles,
     "a hold brake is not fitted to a train with the automatic air brake, which ignores it"},
    {"cars-trailer-dropped", kInfo, "vehicle", kFiles,
     "the car count is not changed by openBVE dropping one trailer car of mass 0"},

    {"panel-index-range", kError, "panel", kFiles,
     "each panel reference to a plug-in slot is within 0 to 255 (hosts pass 256-element arrays)"},
    {"panel-atc", kWarn, "panel", kFiles,
     "no panel element reads the atc subject (slot 271), which a BVE 4 plug-in cannot write"},
    {"panel-subject-index", kWarn, "panel", kFiles,
     "each ats subject has its slot number right after ats (else the host reads slot 0)"},
    {"panel-subject-unknown", kWarn, "panel", kFiles,
     "each panel subject is one the host knows (an unknown one shows a constant 1)"},
    {"panel-no-this", kError, "panel", kFiles,
     "panel2.cfg has a [This] section with DaytimeImage, without which openBVE builds no panel"},
    {"animated-not-checkable", kInfo, "panel", kFiles,
     "each pluginState index is a constant and no script is a program (others are not checked)"},

    {"sound-index-range", kError, "sound", kFiles,
     "each sound slot of the ATS section is within 0 to 255 (hosts pass 256-element arrays)"},
    {"sound-entry-invalid", kWarn, "sound", kFiles,
     "each line of the ATS section is SLOT = FILE (the host ignores other lines)"},
    {"sound-index-duplicate", kWarn, "sound", kFiles,
     "no sound slot is given twice (the host keeps the last)"},
    {"sound-file-missing", kError, "sound", kFiles,
     "each sound file of the ATS section is there"},
    {"sound-default-file", kInfo, "sound", kFiles,
     "no default sound (ats.wav, atscnt.wav, ding.wav, toats.wav, toatc.wav, eb.wav) fills slots 0 to 5 unasked"},

    {"path-case", kWarn, "files", kFiles,
     "each file named is written in the case it has on disk (systems that tell case apart find no other)"},
    {"file-missing", kError, "files", kFiles,
     "each panel, sound and object file the train names is there and can be read"},
    {"encoding-misread", kWarn, "files", kFiles,
     "each text file is read by the host in the encoding it was written in"},
    {"encoding-guessed", kInfo, "files", kFiles,
     "each text file with non-ASCII text has a byte-order mark (else openBVE guesses its encoding)"},
    {"vehicle-header", kWarn, "files", kFiles,
     "each BVE 5/6 format line names its encoding as the format asks (no spaces, a known name)"},
    {"file-shadowed", kInfo, "files", kFiles,
     "each panel and sound file is the one the host reads (not passed over for another)"},
    {"xml-not-checked", kInfo, "files", kFiles,
     "no XML panel or sound file, which openBVE reads first and this check does not, is there"},

    {"drive-fault", kError, "drive", kDriven,
     "each DLL plays the discovery drive to its end without a fault, a hang or ending the process"},
    {"slot-never-written", kWarn, "drive", kDrive,
     "each panel and sound slot the train wires is written by the plug-in during the drive"},
    {"slot-not-wired", kInfo, "drive", kDrive,
     "each slot the plug-in writes during the drive is wired to a panel element or sound"},
    {"sound-without-file", kInfo, "drive", kDrive,
     "each sound command of the drive goes to a slot with a sound (openBVE ignores the others)"},
    {"lamp-values", kWarn, "drive", kDrive,
     "each pilot lamp's slot holds only 0 and 1 during the drive"},
    {"gauge-range", kWarn, "drive", kDrive,
     "each needle's, gauge's and digital number's slot stays within the element's range"},
};
// clang-format on

}  // namespace

// The words have at most five letters, which is the width of the level column in ListFindings and
// PrintReport. The switch has no default, so a compiler can warn when a new severity has no word;
// "?" is reached only by a value that is no enumerator.
const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::kError:
            return "ERROR";
        case Severity::kWarn:
            return "WARN";
        case Severity::kInfo:
            return "INFO";
    }
    return "?";
}

// The view is onto static storage, so pointers to its rows stay valid for the whole run. Findings
// hold such pointers and WriteJunit compares them by address, so take rows by reference and not as
// copies.
std::span<const FindingRow> Registry() { return kRows; }

// The comparison is of the text, exact to the letter. The first match wins, so a second row with
// the same id could never be found; an unknown id gives null.
const FindingRow* FindRow(const std::string& id) {
    for (const FindingRow& row : kRows) {
        if (id == row.id) return &row;
    }
    return nullptr;
}

// The reference returned lets the caller fill in fields. Use it before the next Add: the vector
// may move its elements when it grows, which leaves older references dangling.
Finding& Findings::Add(const char* id, std::string file, int line, std::string message,
                       std::string fix) {
    const FindingRow* row = FindRow(id);
    // An id that is not in the table is a mistake in the calling check. Throwing here keeps a null
    // row out of the collection, as Count and the reports read through row without testing it.
    if (row == nullptr) throw std::logic_error(std::string("no finding row ") + id);
    findings_.push_back({row, std::move(file), line, std::move(message), std::move(fix), {}});
    return findings_.back();
}

// The family has to be spelt as in the table, because NotChecked finds it by comparing text. If a
// family is given twice, the first reason is the one shown.
void Findings::NotApplicable(const char* family, std::string reason) {
    notApplicable_.emplace_back(family, std::move(reason));
}

int Findings::Count(Severity severity) const {
    int n = 0;
    // The comparison adds 1 when the severity matches and 0 when it does not.
    for (const Finding& f : findings_) n += f.row->severity == severity;
    return n;
}

// Replaces the reason of a need that already has an entry, and a later call replaces an earlier
// one. Needs::kTrainFiles has no entry, so a call for it changes nothing.
void Findings::Unmet(Needs needs, std::string why) {
    for (auto& [need, reason] : unmet_) {
        if (need == needs) reason = std::move(why);
    }
}

// An unmet need is given before a family that does not apply. For slot-never-written the answer is
// "needs the discovery drive" until that need is met; a row that needs the train's files alone
// passes through the first loop and depends on its family only.
std::string Findings::NotChecked(const FindingRow& row) const {
    for (const auto& [need, reason] : unmet_) {
        if (need == row.needs && !reason.empty()) return reason;
    }
    for (const auto& [family, reason] : notApplicable_) {
        if (family == row.family) return reason;
    }
    return {};
}

std::string ListFindings() {
    std::string out;
    // With each text inside its column, 48 characters come before the description, which leaves it
    // 462 with the newline and the terminator. snprintf would cut a longer line and lose its
    // newline, so the next row would run on from it.
    char line[512];
    // A minimum width: a longer id is not cut but pushes the rest of its row to the right.
    constexpr int kIdColumn = 24;
    std::snprintf(line, sizeof line, "%-*s %-5s %-8s %-7s %s\n", kIdColumn, "ID", "LEVEL", "FAMILY",
                  "NEEDS", "CHECKS THAT");
    out += line;
    for (const FindingRow& row : kRows) {
        // Both kDiscoveryDrive and kDriveStarted are shown as "drive". A need added to the enum
        // would be shown so too, until it gets a case here.
        const char* needs = row.needs == Needs::kTrainFiles        ? "files"
                            : row.needs == Needs::kSupervisedChild ? "child"
                                                                   : "drive";
        std::snprintf(line, sizeof line, "%-*s %-5s %-8s %-7s %s\n", kIdColumn, row.id,
                      SeverityName(row.severity), row.family, needs, row.description);
        out += line;
    }
    return out;
}

}  // namespace atshost::checktrain
