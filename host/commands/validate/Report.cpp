/*
 * Keeps each check's result in the order it arrives, prints it at once, and later writes the whole
 * list as JSON or JUnit XML. Counts are taken from results_ on demand, so the summary and both
 * files agree with what was added. The writers look up family and description in the registry by
 * check id, as a result carries neither. SetFinished and SetPluginOutput have to come before the
 * write whose file should show them. ListChecks uses the registry alone and needs no report.
 */
#include "host/commands/validate/Report.h"
#include "host/text/Counted.h"

#include <cstdio>

#include "host/outputs/ReportEmitter.h"
#include "host/platform/AtomicFile.h"

namespace atshost::validate {

namespace {

// Details shown under a check's line; the JSON report has all that were kept.
constexpr std::size_t kShownDetails = 8;
// Shared by the result lines and the ListChecks table. It is a minimum width: a longer id is
// printed whole and pushes the rest of its line to the right.
constexpr int kIdColumn = 24;
// In the JSON report a check's second line lines up with its first key, its details two further.
constexpr int kCheckSecondLine = 5;
constexpr int kDetailIndent = 7;
// What an unfinished report says in place of a verdict.
constexpr char kNotFinished[] =
    "the validator did not finish: it was ended (or the plug-in ended it) before its verdict, "
    "and the results below are only those of the checks that had run";

std::string MachineText(unsigned machines) {
    if (machines == kAnyMachine) return "any";
    return machines == kX86 ? "x86" : "x64";
}

}  // namespace

void Report::Add(const Result& r) {
    results_.push_back(r);
    std::printf("%-4s  %-*s %s\n", StatusName(r.status), kIdColumn, r.id.c_str(),
                r.summary.c_str());
    for (std::size_t i = 0; i < r.details.size() && i < kShownDetails; ++i) {
        std::printf("      - %s\n", r.details[i].text.c_str());
    }
    // Both sizes are unsigned, so subtracting without the test would wrap for a short list. With
    // 11 details kept and moreDetails at 5, eight are printed and the last line reads 8 more: 3
    // unshown and 5 not kept.
    const std::size_t more =
        r.details.size() > kShownDetails ? r.details.size() - kShownDetails : 0;
    if (more + r.moreDetails > 0) {
        std::printf("      ... and %zu more\n", more + static_cast<std::size_t>(r.moreDetails));
    }
    // Output to a pipe or a file is usually buffered in blocks, so without the flush a line could
    // appear long after its check ended.
    std::fflush(stdout);
}

bool Report::Has(const std::string& id) const { return Find(id) != nullptr; }

// The pointer goes into results_, so it holds only until the next Add, which may move the
// elements. If an id was added twice, the first result is returned.
const Result* Report::Find(const std::string& id) const {
    for (const Result& r : results_) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

int Report::Count(Status status) const {
    int n = 0;
    for (const Result& r : results_) n += r.status == status;
    return n;
}

std::string Report::Summary() const {
    return std::to_string(Count(Status::kPass)) + " passed, " +
           std::to_string(Count(Status::kFail)) + " failed, " +
           Counted(Count(Status::kWarn), "warning", "warnings") + ", " +
           std::to_string(Count(Status::kSkip)) + " skipped";
}

// A file that did not open skips the writing but still reaches Commit, so either kind of failure
// leaves through the same lines at the end, with the reason in error.
bool Report::WriteJson(const std::string& path, std::string& error) const {
    AtomicFile out(path);
    if (out.ok()) {
        JsonEmitter j(out.get());
        j.Object(JsonEmitter::Lines(2, 0));
        j.Key("tool").String(header_.tool);
        j.Key("plugin").String(header_.plugin);
        j.Key("machine").String(header_.machine);
        j.Key("seed").Unsigned(header_.seed);
        j.Key("checks").Array(JsonEmitter::Lines(4, 2));
        for (const Result& r : results_) {
            const CheckRow* row = FindCheck(r.id);
            j.Object();
            j.Key("id").String(r.id);
            j.Key("family").String(row ? row->family : "");
            j.Key("status").String(StatusName(r.status));
            j.Key("description").String(row ? row->description : "");
            j.Break(kCheckSecondLine).Key("summary").String(r.summary);
            j.Key("more_details").Int(r.moreDetails);
            j.Key("details").Array(JsonEmitter::Lines(kDetailIndent, JsonEmitter::kRightAfter));
            for (const Detail& d : r.details) {
                j.Object();
                j.Key("text").String(d.text);
                // Fields become keys beside text in the detail's own object, so a field must not
                // itself be named text.
                for (const auto& [key, value] : d.fields) j.Key(key).String(value);
                j.End();
            }
            j.End();
            j.End();
        }
        j.End();
        j.Key("summary").Object();
        j.Key("pass").Int(Count(Status::kPass));
        j.Key("fail").Int(Count(Status::kFail));
        j.Key("warn").Int(Count(Status::kWarn));
        j.Key("skip").Int(Count(Status::kSkip));
        j.End();
        j.Key("pluginOutput").String(output_);
        j.Key("pluginOutputLeftOut").Unsigned(outputLeftOut_);
        j.Key("finished").Bool(finished_);
        if (!finished_) j.Key("error").String(kNotFinished);
        j.End();
        j.Finish();
    }
    if (out.Commit()) return true;
    error = out.error();
    return false;
}

bool Report::WriteJunit(const std::string& path, std::string& error) const {
    AtomicFile out(path);
    if (out.ok()) {
        XmlEmitter x(out.get());
        x.Open("testsuites", {{"name", "atshost validate"}});
        // The extra verdict testcase below has to be counted here too: with 5 results in an
        // unfinished run, tests is 6 and errors is 1.
        x.Open("testsuite", {{"name", header_.plugin},
                             {"tests", std::to_string(results_.size() + (finished_ ? 0 : 1))},
                             {"failures", std::to_string(Count(Status::kFail))},
                             {"errors", finished_ ? "0" : "1"},
                             {"skipped", std::to_string(Count(Status::kSkip))}});
        if (!finished_) {
            x.Open("testcase", {{"classname", "validate"}, {"name", "verdict"}});
            x.Empty("error", {{"message", kNotFinished}});
            x.Close();
        }
        for (const Result& r : results_) {
            const CheckRow* row = FindCheck(r.id);
            const std::string classname = std::string("validate.") + (row ? row->family : "");
            x.Open("testcase", {{"classname", classname}, {"name", r.id}});
            std::string body = r.summary;
            for (const Detail& d : r.details) body += "\n" + d.text;
            if (r.status == Status::kFail) {
                x.Text("failure", {{"message", r.summary}}, body);
            } else if (r.status == Status::kSkip) {
                x.Empty("skipped", {{"message", r.summary}});
            } else {
                // JUnit has no state for a warning, so such a check counts as passed there and
                // only the prefix tells it apart.
                x.Text("system-out", {}, (r.status == Status::kWarn ? "WARN: " : "") + body);
            }
            x.Close();
        }
        x.Close();
        x.Close();
        x.Finish();
    }
    if (out.Commit()) return true;
    error = out.error();
    return false;
}

std::string ListChecks() {
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %-11s %-4s %-18s %s\n", kIdColumn, "ID", "FAMILY", "ON",
                  "NEEDS", "CHECKS THAT");
    out += line;
    for (const CheckRow& row : Registry()) {
        std::string needs;
        for (const char* n : row.needs) {
            if (n != nullptr) needs += (needs.empty() ? "" : ",") + std::string(n);
        }
        // The widths repeat those of the heading above, so change both together. MachineText
        // returns a temporary, which lives until the call is done.
        std::snprintf(line, sizeof line, "%-*s %-11s %-4s %-18s %s\n", kIdColumn, row.id,
                      row.family, MachineText(row.machines).c_str(),
                      needs.empty() ? "-" : needs.c_str(), row.description);
        out += line;
    }
    return out;
}

}  // namespace atshost::validate
