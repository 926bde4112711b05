// What one check found: its status, a one-line summary and the instances behind it, each with
// the fields a developer acts on (the call, the frame, the slot, the value seen and expected).
// Results travel from the child to the supervisor as one pipe message each.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace atshost::validate {

enum class Status { kPass, kWarn, kFail, kSkip };
const char* StatusName(Status status);  // "PASS", "WARN", "FAIL", "SKIP"

struct Detail {
    std::string text;                                         // the instance as a person reads it
    std::vector<std::pair<std::string, std::string>> fields;  // "call", "frame", "slot", ...
};

struct Result {
    std::string id;
    Status status = Status::kPass;
    std::string summary;
    std::vector<Detail> details;
    int moreDetails = 0;  // instances beyond those kept
};

// The pipe messages between the child and the supervisor.
std::string EncodeBegin(const std::string& id);
std::string EncodeResult(const Result& result);
// Returns the kind of message ("begin" or "result") and fills id or result; "" if unreadable.
std::string Decode(const std::string& message, std::string& id, Result& result);

}  // namespace atshost::validate
