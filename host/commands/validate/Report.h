// The validator's report: one line per check for people as results arrive, the summary, and
// the files for CI (JSON with every check's structured details, JUnit XML with a testcase per
// check id).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/commands/validate/Registry.h"
#include "host/commands/validate/Result.h"

namespace atshost::validate {

struct ReportHeader {
    std::string tool;     // "atshost 1.2.3"
    std::string plugin;   // the full path
    std::string machine;  // of the plug-in file, if it could be read
    std::uint64_t seed = 0;
};

class Report {
  public:
    explicit Report(ReportHeader header) : header_(std::move(header)) {}

    // Prints the check's line (and its details) and keeps it for the files.
    void Add(const Result& result);
    bool Has(const std::string& id) const;
    const Result* Find(const std::string& id) const;
    int Count(Status status) const;
    // "12 passed, 1 failed, 2 warnings, 3 skipped".
    std::string Summary() const;

    // Until this is called the files say that the validator did not finish: the results so far
    // are there, with a failure that says so.
    void SetFinished() { finished_ = true; }
    // What the plug-in printed, kept apart from the checks' results.
    void SetPluginOutput(std::string output, std::uint64_t leftOut) {
        output_ = std::move(output);
        outputLeftOut_ = leftOut;
    }

    // false with the reason when the file could not be written.
    bool WriteJson(const std::string& path, std::string& error) const;
    bool WriteJunit(const std::string& path, std::string& error) const;

  private:
    ReportHeader header_;
    std::vector<Result> results_;
    bool finished_ = false;
    std::string output_;
    std::uint64_t outputLeftOut_ = 0;
};

// The registry as a table, for --list: id, family, machines, needs and description.
std::string ListChecks();

}  // namespace atshost::validate
