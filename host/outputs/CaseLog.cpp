/*
 * Gathers the outcomes of one statement's expectations, writes them to the scratch file as one
 * record and starts again from zero. Checked must therefore have seen a statement's expectations
 * before StatementChecked is called for it. Comparisons with a recording take a separate path:
 * their messages are kept until Ended, which writes them after the statements' records.
 */
#include "host/outputs/CaseLog.h"

#include <cerrno>
#include <cstring>

#include "host/platform/Files.h"
#include "host/run/Run.h"

namespace atshost {

namespace {

// A statement with a second expectation beside Recorded does not count as one, and still gets its
// own record.
bool IsReplayComparison(const Statement& s) {
    return s.expectations.size() == 1 && s.expectations[0].what == Expected::Recorded;
}

}  // namespace

CaseLog::CaseLog(const std::string& path, const std::string& fileName, bool replay)
    : file_(OpenStream(path, "wb")), fileName_(fileName), replay_(replay) {
    if (file_ == nullptr) error_ = path + ": cannot write: " + std::strerror(errno);
}

CaseLog::~CaseLog() {
    if (file_ != nullptr) std::fclose(file_);
}

// A Recorded call is taken as a difference without a look at failure, and changes neither held_
// nor failed_.
void CaseLog::Checked(const Statement& s, const Expectation& e, const std::string& failure) {
    if (e.what == Expected::Recorded) {
        if (replayLine_ == 0) replayLine_ = s.line;
        if (replayFailures_.size() < kMaxListedFailures) {
            replayFailures_.push_back(fileName_ + ":" + std::to_string(s.line) + ": " + failure);
        }
        return;
    }
    if (failure.empty()) {
        ++held_;
        return;
    }
    ++failed_;
    // Only the list is capped: failed_ counts on, so a record can count more failures than it
    // lists.
    if (failures_.size() < kMaxListedFailures) {
        failures_.push_back(fileName_ + ":" + std::to_string(s.line) + ": " + failure);
    }
}

void CaseLog::StatementChecked(const Statement& s) {
    if (IsReplayComparison(s)) return;
    std::string text = "expect";
    for (const Expectation& e : s.expectations) text += " " + e.text;
    std::fprintf(file_, "C %d %llu %llu %s\n", s.line, static_cast<unsigned long long>(held_),
                 static_cast<unsigned long long>(failed_), text.c_str());
    for (const std::string& f : failures_) std::fprintf(file_, "F %s\n", f.c_str());
    held_ = failed_ = 0;
    failures_.clear();
}

void CaseLog::Ended(RunReport& report, const std::vector<UncoveredResult>& uncovered) {
    if (replay_) {
        // The run loop counts every comparison but tells only of those that differ.
        std::fprintf(file_, "C %d %llu %llu the answers as recorded\n",
                     replayLine_ == 0 ? 1 : replayLine_,
                     static_cast<unsigned long long>(report.held),
                     static_cast<unsigned long long>(report.failed));
        for (const std::string& f : replayFailures_) std::fprintf(file_, "F %s\n", f.c_str());
    }
    for (const UncoveredResult& r : uncovered) {
        std::fprintf(file_, "C %d 0 %llu %s\n", r.line, static_cast<unsigned long long>(r.count),
                     r.text.c_str());
        for (const std::string& f : r.failures) std::fprintf(file_, "F %s\n", f.c_str());
    }
}

}  // namespace atshost
