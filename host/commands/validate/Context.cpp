/*
 * Records what a check finds and turns it into one status and summary. Checks pass each call's
 * outcome to Returned, which sorts a fault into a finding or a reason for being blocked, and
 * report the rest through Problem and Warning; Conclude, Skip or StoppedByThreads then settles the
 * result. The counters, the first fault and the first blocking reason build up in between, so the
 * ending call must come last. The text encoders carry known faults and observations between the
 * child processes and the supervisor.
 */
#include "host/commands/validate/Context.h"

#include <cstdlib>

#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"

namespace atshost::validate {

namespace {

constexpr char kKnownSeparator = '|';

}  // namespace

// The exception code is written in decimal, which is how DecodeKnownFault reads it back: an access
// violation in Elapse starts "Elapse|3221225477|", followed by the place and the owner.
std::string EncodeKnownFault(const FaultKey& key, const std::string& owner) {
    return std::get<0>(key) + kKnownSeparator + std::to_string(std::get<1>(key)) + kKnownSeparator +
           std::get<2>(key) + kKnownSeparator + owner;
}

bool DecodeKnownFault(const std::string& text, FaultKey& key, std::string& owner) {
    std::string parts[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three parts end at a separator and the fourth takes all that is left, so only
        // the owner could hold a separator itself. Fewer than three separators fail before key or
        // owner is touched.
        const std::size_t next = i < 3 ? text.find(kKnownSeparator, at) : text.size();
        if (next == std::string::npos) return false;
        parts[i] = text.substr(at, next - at);
        at = next + 1;
    }
    key = {parts[0], static_cast<std::uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 10)),
           parts[2]};
    owner = parts[3];
    return true;
}

namespace {
constexpr char kSeenPrefix[] = "seen\x1F";
}  // namespace

// Wrapping the detail in a Result lets it travel in the encoding results already use; the prefix
// tells the two kinds of message apart.
std::string EncodeSeen(const std::string& id, const Detail& detail) {
    Result r;
    r.id = id;
    r.details.push_back(detail);
    return kSeenPrefix + EncodeResult(r);
}

bool DecodeSeen(const std::string& message, std::string& id, Detail& detail) {
    if (message.rfind(kSeenPrefix, 0) != 0) return false;
    Result r;
    std::string ignored;
    // sizeof counts the closing null of the prefix as well, hence the 1 taken off: 6 - 1 skips the
    // five characters actually sent.
    if (Decode(message.substr(sizeof kSeenPrefix - 1), ignored, r) != "result" ||
        r.details.empty()) {
        return false;
    }
    id = r.id;
    detail = r.details.front();
    return true;
}

const std::vector<Detail>& Context::Seen() const {
    // The result is returned by reference, so the empty list has to outlive the call.
    static const std::vector<Detail> nothing;
    if (seen == nullptr) return nothing;
    const auto found = seen->find(result_.id);
    return found != seen->end() ? found->second : nothing;
}

// Moves from detail, so the caller must be done with it. The 51st and later instances only raise
// moreDetails, while the problem and warning counts have already been raised by the caller.
void Context::Add(const std::string& text, Detail& detail) {
    if (text.empty()) return;  // the summary says it all
    if (static_cast<int>(result_.details.size()) >= kMostDetails) {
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
    // Cuts the arguments off, so that the same export called with other values gives the same key.
    const std::string call = o.call.substr(0, o.call.find('('));
    const FaultKey key{call, o.fault.code,
                       AddressIdentifies(o.fault.code) ? PlaceInModule(o.fault.address) : ""};
    const auto known = known_.find(key);
    // A fault this check reported itself is not blocked when met again; it counts as a further
    // finding.
    if (known != known_.end() && known->second != result_.id) {
        Blocked("could not run: " + o.call + " faults, as " + known->second + " reports");
    } else if (owns && !owns(o)) {
        Blocked("could not run: " + (h != nullptr ? h->Describe(o) : o.call + " faulted"));
    } else {
        // emplace succeeds only for a new key, so the supervisor is told of each fault once by
        // this process.
        if (known_.emplace(key, result_.id).second) {
            ChildSide::Send("fault\x1F" + EncodeKnownFault(key, result_.id));
        }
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
        const std::string text = h != nullptr ? h->Describe(o) : o.call + " faulted";
        if (firstFault_.empty()) firstFault_ = text;
        ++faultFindings_;
        if (faultsWarn) {
            Warning(text, d);
        } else {
            Problem(text, d);
        }
    }
    // Done for blocked faults too. Whatever state the plug-in had built up is gone when this
    // returns false, so a caller cannot simply carry on with its sequence.
    if (h != nullptr) h->Fresh();
    return false;
}

void Context::Conclude(const std::string& passSummary, const std::string& failSummary,
                       const std::string& warnSummary) {
    const bool allFaults = faultFindings_ > 0 && faultFindings_ == problems_ && !faultsWarn;
    // The order of the branches is the ranking: a problem outweighs a block, and a block outweighs
    // warnings, whose details are then dropped.
    if (problems_ > 0) {
        result_.status = Status::kFail;
        result_.summary = failSummary;
        if (allFaults && !summaryCountsFaults) {
            result_.summary = firstFault_;
            if (faultFindings_ > 1) {
                result_.summary += " (and " + std::to_string(faultFindings_ - 1) + " more)";
            }
        }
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

void Context::StoppedByThreads(const std::vector<unsigned long>& ids) {
    std::string list;
    for (unsigned long id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    const std::string why =
        std::string("the plug-in's ") +
        (ids.size() == 1 ? "thread " + list + " was" : "threads " + list + " were") +
        " still running where the check needed a fresh load, so it went no "
        "further (the checks after it run in a fresh process)";
    if (problems_ == 0 && warnings_ == 0) {
        return Skip(!blocked_.empty() ? blocked_ : "could not go on: " + why);
    }
    const std::string summary = firstFault_.empty() ? why : firstFault_ + "; " + why;
    // Keeps Conclude from replacing the summary with the first fault alone, which would lose the
    // reason about the threads.
    summaryCountsFaults = true;
    Conclude("", summary, summary);
    if (static_cast<int>(result_.details.size()) < kMostDetails)
        result_.details.push_back({why, {{"threads", list}}});
}

void Context::Skip(const std::string& reason) {
    result_.status = Status::kSkip;
    result_.summary = reason;
    result_.details.clear();
}

}  // namespace atshost::validate
