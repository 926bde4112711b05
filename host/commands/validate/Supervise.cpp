// Sections: what makes two endings the same fault; what was seen; the children.
#include "host/commands/validate/Supervise.h"

#include <cstdlib>

#include "host/win32/Supervisor.h"

namespace atshost::validate {

namespace {

// ---- What makes two endings the same fault ----

// What makes two children's endings the same fault: how it ended and the export it ended in, or,
// for a fault on a thread of the plug-in's, where it faulted whatever the call was.
std::string SameEnding(const ChildEnd& end) {
    std::string what = end.what;
    const std::size_t thread = what.find(" on another thread");
    if (thread != std::string::npos) {
        what.resize(thread);
    } else {
        // Drops where and when it ended, then adds the export alone. A what of "hung during
        // Elapse, after 12 calls" with the call "Elapse(16, 0)" becomes "hung|Elapse".
        for (const char* cut : {" during ", ", after ", " after ", " between "}) {
            what = what.substr(0, what.find(cut));
        }
        what += "|" + end.call.substr(0, end.call.find('('));
    }
    // Endings that differ only in a number, such as a count of calls, have to compare equal.
    std::erase_if(what, [](char c) { return c >= '0' && c <= '9'; });
    return what;
}

// ---- What was seen ----

std::string Field(const Detail& d, const std::string& key) {
    for (const auto& [k, v] : d.fields) {
        if (k == key) return v;
    }
    // A missing key reads as empty, which atof and atol in AddSeen turn into 0.
    return "";
}

Detail Started(const StartedProcess& p) {
    Detail d;
    const std::string line = p.commandLine.empty()
                                 ? "a process (id " + std::to_string(p.pid) +
                                       ") that ended before its command line could be read"
                                 : p.commandLine;
    // These details have no export field, so AddSeen compares them by this text alone: two starts
    // with the same command line, call, check and outcome become one entry.
    d.text = "started " + line + (p.call.empty() ? "" : " during or after " + p.call) +
             (p.label.empty() ? "" : ", in " + p.label) +
             (p.outlived ? "; it still ran when the plug-in's process ended, and was ended with it"
                         : "");
    d.fields = {{"command line", p.commandLine},
                {"call", p.call},
                {"check", p.label},
                {"outlived the plug-in", p.outlived ? "yes" : "no"}};
    return d;
}

}  // namespace

void AddSeen(Observations& seen, const std::string& id, const Detail& detail) {
    std::vector<Detail>& all = seen[id];
    // Slow calls add up by export, over the children, with the slowest kept.
    if (id == "slow-calls") {
        for (Detail& d : all) {
            if (Field(d, "export") != Field(detail, "export")) continue;
            const auto count = [](const Detail& x, const char* key) {
                return std::atol(Field(x, key).c_str());
            };
            // Both sums are taken before d may be replaced, since the replacement brings its own
            // counts. If 3 slow of 100 calls at 20 ms meets 2 slow of 50 at 35 ms, the entry takes
            // over the second detail and then gets 5 and 150.
            const std::string slow =
                std::to_string(count(d, "slow calls") + count(detail, "slow calls"));
            const std::string calls = std::to_string(count(d, "calls") + count(detail, "calls"));
            if (std::atof(Field(detail, "ms").c_str()) > std::atof(Field(d, "ms").c_str())) {
                d = detail;
            }
            for (auto& [k, v] : d.fields) {
                if (k == "slow calls") v = slow;
                if (k == "calls") v = calls;
            }
            return;
        }
    }
    // For other ids, the same text is a repeat and is dropped. The same export and handler share
    // one entry, which keeps the detail with the larger ms; on a tie, or with no ms in either, the
    // earlier one stays.
    const std::string exportName = Field(detail, "export"), handler = Field(detail, "handler");
    for (Detail& d : all) {
        if (d.text == detail.text) return;
        if (exportName.empty() || Field(d, "export") != exportName ||
            Field(d, "handler") != handler) {
            continue;
        }
        if (std::atof(Field(detail, "ms").c_str()) > std::atof(Field(d, "ms").c_str())) d = detail;
        return;
    }
    // At the limit a new instance is dropped, though the entries already there can still be
    // updated above.
    if (all.size() < static_cast<std::size_t>(kMostDetails)) all.push_back(detail);
}

// ---- The children ----

void Supervise(const Options& o, const std::vector<const CheckRow*>& plan, Report& report,
               std::map<std::string, std::string>& unmet, const std::string& workFolder,
               Supervised& supervised) {
    // The checks still without a result, in plan order. Each child is given this list, and a check
    // leaves it once it is reported.
    std::vector<std::string> remaining;
    for (const CheckRow* row : plan) {
        if (row->runs == Runs::kInChild && !report.Has(row->id)) remaining.push_back(row->id);
    }
    Supervisor supervisor(o.timeoutMs);
    supervisor.SetWorkFolder(workFolder);
    // What a child leaves behind, once it has ended.
    auto takeOver = [&] {
        for (const StartedProcess& p : supervisor.TakeStartedProcesses()) {
            AddSeen(supervised.seen, "child-processes", Started(p));
        }
        std::uint64_t leftOut = 0;
        const std::string output = supervisor.TakeOutput(leftOut);
        // The limit covers the output of all children together. The test keeps the unsigned
        // subtraction from wrapping; with no room left nothing is appended and the whole text is
        // added to outputLeftOut.
        const std::size_t room = supervised.output.size() < kMostOutputBytes
                                     ? kMostOutputBytes - supervised.output.size()
                                     : 0;
        supervised.output += output.substr(0, room);
        supervised.outputLeftOut += leftOut + (output.size() > room ? output.size() - room : 0);
    };
    // How earlier children ended, with the check each ended in: the same ending in a later check
    // is the same fault, which the first check reports.
    std::map<std::string, std::string> fatal;
    std::vector<std::string> known;  // the faults children met, for the next child
    // Each pass runs one child, which is told the checks that remain, those that did not pass and
    // the faults met so far. A new child is needed after a requested restart or when the last one
    // was taken down.
    while (!remaining.empty()) {
        Options child = o;
        child.run = remaining;
        child.unmet = unmet;
        child.known = known;
        std::string error, message, running;
        // With no child to run them, all the remaining checks are reported as skipped, so each
        // still has a line in the report.
        if (!supervisor.Start(kJob, ChildArguments(child), error)) {
            for (const std::string& id : remaining) {
                report.Add({id, Status::kSkip, "could not run: " + error, {}, 0});
            }
            return;
        }
        ChildEnd end;
        bool restart = false;
        while (supervisor.Next(message, end)) {
            std::string id;
            Result result;
            const std::string kind = Decode(message, id, result);
            if (message == kRestartMessage) {
                restart = true;
            } else if (kind == "begin") {
                running = id;
            } else if (kind == "result") {
                std::erase(remaining, result.id);
                if (result.status == Status::kFail || result.status == Status::kSkip) {
                    unmet[result.id] = WhyNotPassed(result);
                }
                report.Add(result);
                // From here to the next begin message no check is running, so a child that ends in
                // between has its ending charged to the first check that remains.
                running.clear();
            } else if (message.rfind("fault\x1F", 0) == 0) {
                // Position 6 is just past the five-letter word and its separator; the repro
                // message below has the same layout.
                known.push_back(message.substr(6));
            } else if (message.rfind("repro\x1F", 0) == 0) {
                supervised.repro = message.substr(6);
            } else if (Detail d; DecodeSeen(message, id, d)) {
                AddSeen(supervised.seen, id, d);
            }
        }
        // Done before any of the branches below, so that output and started processes are
        // collected however the child ended.
        takeOver();
        if (end.kind == ChildEnd::kFinished && restart) continue;
        if (end.kind == ChildEnd::kFinished) break;
        // The plug-in took the child down: the check that was running fails with how.
        if (running.empty() && !remaining.empty()) running = remaining.front();
        // Still empty here means that no check remains, so there is none to charge the ending to.
        if (running.empty()) break;
        const std::string same = SameEnding(end);
        // If one check was ended by a hang in Elapse and a later one ends the same way, the later
        // one is skipped with a pointer to the first, and the fault counts as one failure.
        if (const auto seen = fatal.find(same); seen != fatal.end()) {
            std::erase(remaining, running);
            unmet[running] = "was skipped";
            report.Add({running,
                        Status::kSkip,
                        "could not run: " + end.what + ", as " + seen->second + " reports",
                        {},
                        0});
            continue;
        }
        fatal.emplace(same, running);
        Result failed{
            running,
            Status::kFail,
            end.what +
                (end.inCall ? ", call " + std::to_string(end.labelCalls) + " of the check" : ""),
            {},
            0};
        Detail d;
        // The count is of calls within this check: 0 means it ended before making one; with 3, the
        // text is "in call 3" if the call had not returned and "after call 3" if it had.
        d.text = end.labelCalls == 0 ? std::string("before the check's first call")
                                     : (end.inCall ? "in call " : "after call ") +
                                           std::to_string(end.labelCalls) + " of the check";
        d.fields = {{"call", end.call}, {"calls", std::to_string(end.labelCalls)}};
        if (end.kind == ChildEnd::kExited)
            d.fields.emplace_back("exit code", ExitCodeName(end.exitCode));
        if (end.kind == ChildEnd::kHung)
            d.fields.emplace_back("timeout ms", std::to_string(end.limitMs));
        failed.details.push_back(d);
        // Taken off the list so that the next child goes on with the other checks and does not run
        // into this ending again; unmet tells it that this one failed.
        std::erase(remaining, running);
        unmet[running] = "failed";
        report.Add(failed);
    }
}

}  // namespace atshost::validate
