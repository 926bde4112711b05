/*
 * Turns the verdicts and run reports of finished scenarios into exit statuses, names and two
 * report files. Both writers take the totals and problems from the results in memory, but stream
 * the individual cases from each scenario's case log on disk, so the logs must still exist when a
 * report is written. The shared log reader hands over one case at a time through a callback, which
 * keeps a long log out of memory. The JUnit writer reads each log twice, the JSON writer once.
 */
#include "host/commands/run/RunResults.h"

#include <cstdint>
#include <cstdio>

#include "host/outputs/ReportEmitter.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

// One "C" record of the log with the "F" lines that follow it. The count in failed decides whether
// the case failed; failures holds only the texts, and may be empty even when failed is not zero.
struct Case {
    int line = 0;
    std::uint64_t held = 0, failed = 0;
    std::string text;
    std::vector<std::string> failures;
};

// Calls each(case) for every record of a case log.
template <typename Each>
void ReadCases(const std::string& path, Each each) {
    const OpenedFile in(OpenStream(path, "rb"));
    if (!in) return;
    Case c;
    // True while c holds a well-formed record not yet handed over. A record is complete only when
    // the next "C" line or the end of the log is reached, because its failures come after it.
    bool have = false;
    for (std::string line; ReadLine(in.get(), line);) {
        if (line.starts_with("F ")) {
            c.failures.push_back(line.substr(2));
            continue;
        }
        if (!line.starts_with("C ")) continue;
        if (have) each(c);
        c = Case{};
        // The %llu conversions need exactly unsigned long long, which std::uint64_t need not be,
        // so the counts pass through these locals.
        unsigned long long held = 0, failed = 0;
        int consumed = 0;
        // %n stores how many characters were read and is not counted in the result, hence 3 and
        // not 4. For "C 12 40 2 expect x" consumed is 10, so the text starts at "expect x".
        if (std::sscanf(line.c_str(), "C %d %llu %llu %n", &c.line, &held, &failed, &consumed) <
            3) {
            // A malformed record is dropped along with its "F" lines: they gather in c, which the
            // next "C" line resets.
            have = false;
            continue;
        }
        c.held = held;
        c.failed = failed;
        c.text = line.substr(static_cast<std::size_t>(consumed));
        have = true;
    }
    if (have) each(c);
}

}  // namespace

int ExitStatusOf(Verdict v) {
    switch (v) {
        case Verdict::Passed:
            return kExitSuccess;
        case Verdict::Failed:
            return kExitFailed;
        case Verdict::Unusable:
            return kExitUnusable;
        case Verdict::Faulted:
            return kExitFaulted;
        case Verdict::Interrupted:
            return kExitInterrupted;
    }
    // Reached only by a value outside the enumeration, which counts as unusable, as in
    // VerdictName.
    return kExitUnusable;
}

const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Passed:
            return "passed";
        case Verdict::Failed:
            return "failed";
        case Verdict::Unusable:
            return "unusable";
        case Verdict::Faulted:
            return "faulted";
        case Verdict::Interrupted:
            return "interrupted";
    }
    return "unusable";
}

bool WriteJunit(const std::string& path, const std::string& plugin,
                const std::vector<ScenarioResult>& results) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    XmlEmitter x(o);
    x.Open("testsuites", {{"name", "atshost run"}});
    for (const ScenarioResult& r : results) {
        // The counts lead the element, so the cases are read twice: once to count them.
        std::uint64_t tests = 0, failures = 0;
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                ++tests;
                // Adds one per failing case, however many of its checks failed.
                failures += c.failed > 0;
            });
        }
        // A Failed verdict alone is no error, since its failing cases show it; with a problem
        // listed it is one as well.
        const bool error = r.verdict == Verdict::Unusable || r.verdict == Verdict::Faulted ||
                           r.verdict == Verdict::Interrupted || !r.problems.empty();
        x.Open("testsuite", {{"name", r.file},
                             {"tests", std::to_string(tests + error)},
                             {"failures", std::to_string(failures)},
                             {"errors", error ? "1" : "0"}});
        x.Open("properties", {}, true);
        x.Empty("property", {{"name", "plugin"}, {"value", plugin}});
        x.Close();
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                const std::string line = std::to_string(c.line);
                const std::string name = "line " + line + ": " + c.text;
                const XmlEmitter::Attributes attributes = {
                    {"classname", r.file}, {"name", name}, {"file", r.file}, {"line", line}};
                if (c.failed == 0) return x.Empty("testcase", attributes);
                std::string all;
                for (const std::string& f : c.failures) all += f + "\n";
                x.Open("testcase", attributes);
                // The first failure serves as the message and the body lists them all; without any
                // text the statement itself stands in.
                x.Text("failure", {{"message", c.failures.empty() ? c.text : c.failures[0]}}, all);
                x.Close();
            });
        }
        if (error) {
            std::string all;
            for (const std::string& p : r.problems) all += p + "\n";
            const std::string first = r.problems.empty() ? VerdictName(r.verdict) : r.problems[0];
            x.Open("testcase", {{"classname", r.file}, {"name", "the run"}}, true);
            x.Text("error", {{"message", first}}, all);
            x.Close();
        }
        // Warnings fail nothing: the suite's output lists them.
        if (!r.report.warnings.empty()) {
            std::string all;
            for (const std::string& w : r.report.warnings) all += "warning: " + w + "\n";
            x.Text("system-out", {}, all);
        }
        x.Close();
    }
    x.Close();
    const bool ok = x.Finish();
    // fclose comes first so that the file is closed even when Finish failed, and because its last
    // flush can fail too.
    return std::fclose(o) == 0 && ok;
}

bool WriteJson(const std::string& path, const std::string& plugin,
               const std::vector<ScenarioResult>& results, int status) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    JsonEmitter j(o);
    j.Object(JsonEmitter::Lines(2, 0));
    j.Key("plugin").String(plugin);
    j.Key("exitStatus").Int(status);
    j.Key("scenarios").Array(JsonEmitter::Lines(4, 2));
    for (const ScenarioResult& r : results) {
        j.Object();
        j.Key("file").String(r.file);
        j.Key("verdict").String(VerdictName(r.verdict));
        j.Key("frames").Unsigned(r.report.frames);
        j.Key("simulatedMs").Int(r.report.simulatedMs);
        // These totals come from the run's report and not from adding up the cases, so they are
        // given even when there is no case log.
        j.Key("held").Unsigned(r.report.held);
        j.Key("failed").Unsigned(r.report.failed);
        j.Break(6).Key("problems").Array();
        for (const std::string& p : r.problems) j.String(p);
        j.End();
        j.Break(6).Key("warningCount").Unsigned(r.report.warningCount);
        j.Key("warnings").Array();
        for (const std::string& w : r.report.warnings) j.String(w);
        j.End();
        // Written even without a case log, as an empty array, so that a reader finds the key in
        // every scenario.
        j.Break(6).Key("cases").Array(JsonEmitter::Lines(8, 6));
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                j.Object();
                j.Key("line").Int(c.line);
                j.Key("name").String(c.text);
                j.Key("held").Unsigned(c.held);
                j.Key("failed").Unsigned(c.failed);
                j.Key("failures").Array();
                for (const std::string& f : c.failures) j.String(f);
                // Ends close the innermost level first: here the failures, then the case; after
                // the loop the cases, then the scenario.
                j.End();
                j.End();
            });
        }
        j.End();
        j.End();
    }
    j.End();
    j.End();
    const bool ok = j.Finish();
    return std::fclose(o) == 0 && ok;
}

}  // namespace atshost
