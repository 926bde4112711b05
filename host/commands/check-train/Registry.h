// check-train's findings, one row each: a stable id that scripts and CI rely on, its severity,
// its family, what it needs to be found, and a line that says what it checks. The README's
// table, the JSON and JUnit reports and the tests read this one table. Adding a finding is a row
// here and the code that finds it in the file of its family.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace atshost::checktrain {

enum class Severity { kError, kWarn, kInfo };
const char* SeverityName(Severity severity);  // "ERROR", "WARN", "INFO"

// What a finding needs before it can be looked for.
enum class Needs {
    kTrainFiles,       // the train's files alone
    kDiscoveryDrive,   // a drive of the plug-in to its end, with the slots it wrote
    kDriveStarted,     // a drive of the plug-in begun, whether or not it reached its end
    kSupervisedChild,  // the plug-in loaded and called in a supervised child
};

struct FindingRow {
    const char* id;
    Severity severity;
    const char* family;  // plugin, vehicle, panel, sound, files
    Needs needs;
    const char* description;
};

std::span<const FindingRow> Registry();
const FindingRow* FindRow(const std::string& id);

// One instance of a row: where, what the host does with it, and what to change.
struct Finding {
    const FindingRow* row = nullptr;
    std::string file;  // relative to the train folder; empty: the folder
    int line = 0;      // 0: the file as a whole
    std::string message;
    std::string fix;
    std::vector<std::pair<std::string, std::string>> fields;  // "slot", "host", "path", ...
};

class Findings {
  public:
    // A finding of the row id, which must be in the registry.
    Finding& Add(const char* id, std::string file, int line, std::string message, std::string fix);
    // The family could not be looked at, for the reason given (no such files in the folder).
    void NotApplicable(const char* family, std::string reason);
    // What came of a need beyond the train's files: why it is not met, or empty when it is.
    // Until told, each such need is unmet.
    void Unmet(Needs needs, std::string why);

    const std::vector<Finding>& all() const { return findings_; }
    int Count(Severity severity) const;
    // Why the row was not checked; empty when it was.
    std::string NotChecked(const FindingRow& row) const;

  private:
    std::vector<Finding> findings_;
    std::vector<std::pair<std::string, std::string>> notApplicable_;
    std::vector<std::pair<Needs, std::string>> unmet_ = {
        {Needs::kDiscoveryDrive, "needs the discovery drive"},
        {Needs::kDriveStarted, "needs the discovery drive"},
        {Needs::kSupervisedChild, "needs the plug-in loaded in the supervised child"},
    };
};

// The registry as a table, for --list.
std::string ListFindings();

}  // namespace atshost::checktrain
