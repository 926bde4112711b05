#include "host/win32/validate/Context.h"

#include "host/win32/Faults.h"

namespace atshost::validate {

void Context::Add(const std::string& text, Detail& detail) {
    if (text.empty()) return;  // the summary says it all
    if (static_cast<int>(result_.details.size()) >= kMostDetails) {
        // Details beyond the limit are only counted, while the caller's problem or warning count
        // still rises.
        ++result_.moreDetails;
        return;
    }
    detail.text = text;
    result_.details.push_back(std::move(detail));
}

void Context::Problem(const std::string& text, Detail detail) {
    ++problems_;
    Add(text, detail);
}

void Context::Warning(const std::string& text, Detail detail) {
    ++warnings_;
    Add(text, detail);
}

void Context::Blocked(const std::string& reason) {
    if (blocked_.empty()) blocked_ = reason;
}

bool Context::Returned(const CallOutcome& o) {
    if (!o.faulted) return true;
    const std::string call = o.call.substr(0, o.call.find('('));
    const FaultKey key{call, o.fault.code, CodeAddress(o.fault.address)};
    const auto known = known_.find(key);
    if (known != known_.end() && known->second != result_.id) {
        Blocked("could not run: " + o.call + " faults, as " + known->second + " reports");
    } else if (owns && !owns(o)) {
        Blocked("could not run: " + (h != nullptr ? h->Describe(o) : o.call + " faulted"));
    } else {
        known_.emplace(key, result_.id);
        Detail d;
        d.fields = {{"call", o.call},
                    {"exception", FaultName(o.fault.code)},
                    {"address", CodeAddress(o.fault.address)}};
        if (h != nullptr) {
            if (o.call.rfind("Elapse", 0) == 0) {
                d.fields.emplace_back("frame", std::to_string(h->FramesSinceLoad() - 1));
            }
            const std::string slot = h->ArraySlot(o);
            if (!slot.empty()) d.fields.emplace_back("slot", slot);
        }
        Problem(h != nullptr ? h->Describe(o) : o.call + " faulted", d);
    }
    if (h != nullptr) h->Fresh();
    return false;
}

void Context::Conclude(const std::string& passSummary, const std::string& failSummary,
                       const std::string& warnSummary) {
    // The order is the precedence: a problem outweighs a block, and a block outweighs warnings,
    // whose details are then dropped.
    if (problems_ > 0) {
        result_.status = Status::kFail;
        result_.summary = failSummary;
    } else if (!blocked_.empty()) {
        result_.status = Status::kSkip;
        result_.summary = blocked_;
        result_.details.clear();
    } else if (warnings_ > 0) {
        result_.status = Status::kWarn;
        result_.summary = warnSummary.empty() ? failSummary : warnSummary;
    } else {
        result_.status = Status::kPass;
        result_.summary = passSummary;
    }
}

// Takes effect at once, but a later Conclude would overwrite the status and summary.
void Context::Skip(const std::string& reason) {
    result_.status = Status::kSkip;
    result_.summary = reason;
    result_.details.clear();
}

}  // namespace atshost::validate
