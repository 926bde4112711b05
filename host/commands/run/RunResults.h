// atshost run's results for CI: each scenario's verdict, and the JUnit and JSON reports of a
// command's scenarios, a testcase per expect statement read back from each case log.
#pragma once

#include <string>
#include <vector>

#include "host/run/Run.h"

namespace atshost {

enum class Verdict { Passed, Failed, Unusable, Faulted, Interrupted };

// The exit status of a verdict.
int ExitStatusOf(Verdict v);
// "passed", "failed", "unusable", "faulted", "interrupted".
const char* VerdictName(Verdict v);

struct ScenarioResult {
    std::string file;
    Verdict verdict = Verdict::Unusable;
    std::vector<std::string> problems;  // reader errors, the fault, a golden difference
    RunReport report;
    std::string caseLog;  // path of its case log, empty when it did not run
};

// The reports of results, with plugin as the plug-in the run names; false when the file cannot
// be written. The JSON report gives status, the command's exit status.
bool WriteJunit(const std::string& path, const std::string& plugin,
                const std::vector<ScenarioResult>& results);
bool WriteJson(const std::string& path, const std::string& plugin,
               const std::vector<ScenarioResult>& results, int status);

}  // namespace atshost
