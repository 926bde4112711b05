// Each expect statement's outcome, a record per statement in a scratch file, so that the CI
// reports (JUnit, JSON) need no memory per expectation: "C LINE HELD FAILED TEXT", then
// "F MESSAGE" for each listed failure. A result no expect statement covered (a refusal or an
// invalid mark none expected) is a record of its own, at the end, and so are a replay's
// comparisons with its recording, all in one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/run/RunObserver.h"

namespace atshost {

class CaseLog final : public RunObserver {
  public:
    // Failures are named with fileName and their line; replay: the run replays a recording.
    // Check ok() and error(): the file may not be made.
    CaseLog(const std::string& path, const std::string& fileName, bool replay = false);
    ~CaseLog() override;
    CaseLog(const CaseLog&) = delete;
    CaseLog& operator=(const CaseLog&) = delete;

    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

    void Checked(const Statement& statement, const Expectation& expectation,
                 const std::string& failure) override;
    void StatementChecked(const Statement& statement) override;
    void Ended(RunReport& report, const std::vector<UncoveredResult>& uncovered) override;

  private:
    std::FILE* file_;
    std::string fileName_;
    std::string error_;
    std::uint64_t held_ = 0, failed_ = 0;  // of the statement being checked
    std::vector<std::string> failures_;
    bool replay_;
    int replayLine_ = 0;  // of the first answer that differs
    std::vector<std::string> replayFailures_;
};

}  // namespace atshost
