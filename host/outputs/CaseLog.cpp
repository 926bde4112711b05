#include "host/outputs/CaseLog.h"

#include <cerrno>
#include <cstring>

#include "host/platform/Files.h"
#include "host/run/Run.h"

namespace atshost {

CaseLog::CaseLog(const std::string& path, const std::string& fileName)
    : file_(OpenStream(path, "wb")), fileName_(fileName) {
    if (file_ == nullptr) error_ = path + ": cannot write: " + std::strerror(errno);
}

CaseLog::~CaseLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void CaseLog::Checked(const Statement& s, const Expectation&, const std::string& failure) {
    if (failure.empty()) {
        ++held_;
        return;
    }
    ++failed_;
    if (failures_.size() < kMaxListedFailures) {
        failures_.push_back(fileName_ + ":" + std::to_string(s.line) + ": " + failure);
    }
}

void CaseLog::StatementChecked(const Statement& s) {
    std::string text = "expect";
    for (const Expectation& e : s.expectations) text += " " + e.text;
    std::fprintf(file_, "C %d %llu %llu %s\n", s.line, static_cast<unsigned long long>(held_),
                 static_cast<unsigned long long>(failed_), text.c_str());
    for (const std::string& f : failures_) std::fprintf(file_, "F %s\n", f.c_str());
    held_ = failed_ = 0;
    failures_.clear();
}

void CaseLog::Ended(RunReport&, const std::vector<UncoveredResult>& uncovered) {
    for (const UncoveredResult& r : uncovered) {
        std::fprintf(file_, "C %d 0 %llu %s\n", r.line, static_cast<unsigned long long>(r.count),
                     r.text.c_str());
        for (const std::string& f : r.failures) std::fprintf(file_, "F %s\n", f.c_str());
    }
}

}  // namespace atshost
