// What a check works with, and how it records what it finds: problems (FAIL), warnings (WARN),
// and a reason it could not exercise the plug-in (SKIP). A fault a check meets is that check's
// problem only the first time: a later check that meets the same fault (the same export,
// exception and code address) is blocked by it and says which check reported it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/commands/validate/Harness.h"
#include "host/commands/validate/Options.h"
#include "host/commands/validate/Result.h"
#include "host/win32/PeFile.h"

namespace atshost::validate {

// Instances kept in a result; the count of the others is kept as well.
inline constexpr int kMostDetails = 50;

// The faults met so far, with the check that reported each: the export, the exception and where
// in its module it was raised (which stays the same from one process to the next; empty where
// the address tells nothing, as for a stack overflow).
using FaultKey = std::tuple<std::string, std::uint32_t, std::string>;
using KnownFaults = std::map<FaultKey, std::string>;

// A known fault as one text, for the message that tells the supervisor of it and for the
// argument that tells the next child.
std::string EncodeKnownFault(const FaultKey& key, const std::string& owner);
bool DecodeKnownFault(const std::string& text, FaultKey& key, std::string& owner);

// What the children and the supervisor saw the plug-in do while the checks ran, by the id of the
// row that reports it: one detail per thing seen.
using Observations = std::map<std::string, std::vector<Detail>>;

// A thing seen, sent by the child to the supervisor for the row id.
std::string EncodeSeen(const std::string& id, const Detail& detail);
bool DecodeSeen(const std::string& message, std::string& id, Detail& detail);

class Context {
  public:
    Context(const Options& options, const PeFile& pe, Harness* harness, KnownFaults& known,
            Result& result)
        : options(options), pe(pe), h(harness), known_(known), result_(result) {}

    const Options& options;
    const PeFile& pe;
    Harness* h;  // null for the checks of the file, which run no plug-in code
    const Observations* seen = nullptr;  // for the checks of what was seen
    // The faults that are this check's findings; any other fault blocks it. Null: every fault.
    std::function<bool(const CallOutcome&)> owns;
    // The check's findings are warnings: a fault it owns breaks nothing under the conditions
    // real hosts create (floating-point traps no known host unmasks).
    bool faultsWarn = false;
    // The check's failure summary counts the faults itself (robustness); otherwise a summary
    // over faults names the first fault.
    bool summaryCountsFaults = false;

    // An instance of what the check finds; an empty text adds no detail line.
    void Problem(const std::string& text, Detail detail = {});
    void Warning(const std::string& text, Detail detail = {});
    // The check could not exercise what it checks; the first reason is kept.
    void Blocked(const std::string& reason);
    bool HasProblems() const { return problems_ > 0; }
    // The id of the check being run.
    const std::string& Id() const { return result_.id; }
    // What was seen for this check (empty when nothing was).
    const std::vector<Detail>& Seen() const;
    // The first fault recorded as a finding, as a person reads it ("" when there was none).
    const std::string& FirstFault() const { return firstFault_; }
    bool IsBlocked() const { return !blocked_.empty(); }

    // True when the call returned. A fault is recorded (as a problem when it is new, or as
    // what blocks this check when another check reported it), and the plug-in is loaded afresh.
    bool Returned(const CallOutcome& o);

    // Ends the check: FAIL with failSummary if there were problems, SKIP if it was blocked,
    // WARN with warnSummary if there were warnings, else PASS with passSummary. When every
    // problem was a fault, the summary names the first fault instead (unless
    // summaryCountsFaults).
    void Conclude(const std::string& passSummary, const std::string& failSummary,
                  const std::string& warnSummary = "");
    // Ends the check as SKIP with the reason, whatever was recorded.
    void Skip(const std::string& reason);
    // Ends a check that stopped because the plug-in's threads (ids) still ran where it needed a
    // fresh load: what it found so far, or SKIP when it found nothing.
    void StoppedByThreads(const std::vector<unsigned long>& ids);

  private:
    void Add(const std::string& text, Detail& detail);

    KnownFaults& known_;
    Result& result_;
    int problems_ = 0, warnings_ = 0;
    int faultFindings_ = 0;  // of the problems or warnings, those that are faults
    std::string firstFault_;
    std::string blocked_;
};

}  // namespace atshost::validate
