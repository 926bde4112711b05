#include "host/commands/run/RunResults.h"

#include <cstdint>
#include <cstdio>

#include "host/outputs/Markup.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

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
    bool have = false;
    for (std::string line; ReadLine(in.get(), line);) {
        if (line.starts_with("F ")) {
            c.failures.push_back(line.substr(2));
            continue;
        }
        if (!line.starts_with("C ")) continue;
        if (have) each(c);
        c = Case{};
        unsigned long long held = 0, failed = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "C %d %llu %llu %n", &c.line, &held, &failed, &consumed) <
            3) {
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
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"atshost run\">\n",
               o);
    for (const ScenarioResult& r : results) {
        // The counts lead the element, so the cases are read twice: once to count them.
        std::uint64_t tests = 0, failures = 0;
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                ++tests;
                failures += c.failed > 0;
            });
        }
        const bool error = r.verdict == Verdict::Unusable || r.verdict == Verdict::Faulted ||
                           r.verdict == Verdict::Interrupted || !r.problems.empty();
        std::fprintf(o,
                     "  <testsuite name=\"%s\" tests=\"%llu\" failures=\"%llu\" errors=\"%d\">\n",
                     XmlEscaped(r.file).c_str(), static_cast<unsigned long long>(tests + error),
                     static_cast<unsigned long long>(failures), error ? 1 : 0);
        std::fprintf(o, "    <properties><property name=\"plugin\" value=\"%s\"/></properties>\n",
                     XmlEscaped(plugin).c_str());
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                std::fprintf(
                    o,
                    "    <testcase classname=\"%s\" name=\"line %d: %s\" file=\"%s\" line=\"%d\"",
                    XmlEscaped(r.file).c_str(), c.line, XmlEscaped(c.text).c_str(),
                    XmlEscaped(r.file).c_str(), c.line);
                if (c.failed == 0) {
                    std::fputs("/>\n", o);
                    return;
                }
                std::string all;
                for (const std::string& f : c.failures) all += f + "\n";
                std::fprintf(o, ">\n      <failure message=\"%s\">%s</failure>\n    </testcase>\n",
                             XmlEscaped(c.failures.empty() ? c.text : c.failures[0]).c_str(),
                             XmlEscaped(all).c_str());
            });
        }
        if (error) {
            std::string all;
            for (const std::string& p : r.problems) all += p + "\n";
            const std::string first = r.problems.empty() ? VerdictName(r.verdict) : r.problems[0];
            std::fprintf(o,
                         "    <testcase classname=\"%s\" name=\"the run\"><error message=\"%s\">%s"
                         "</error></testcase>\n",
                         XmlEscaped(r.file).c_str(), XmlEscaped(first).c_str(),
                         XmlEscaped(all).c_str());
        }
        // Warnings fail nothing: the suite's output lists them.
        if (!r.report.warnings.empty()) {
            std::string all;
            for (const std::string& w : r.report.warnings) all += "warning: " + w + "\n";
            std::fprintf(o, "    <system-out>%s</system-out>\n", XmlEscaped(all).c_str());
        }
        std::fputs("  </testsuite>\n", o);
    }
    std::fputs("</testsuites>\n", o);
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

bool WriteJson(const std::string& path, const std::string& plugin,
               const std::vector<ScenarioResult>& results, int status) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    std::fprintf(o, "{\n  \"plugin\": %s,\n  \"exitStatus\": %d,\n  \"scenarios\": [",
                 JsonString(plugin).c_str(), status);
    const char* sep = "\n";
    for (const ScenarioResult& r : results) {
        std::fprintf(
            o,
            "%s    {\"file\": %s, \"verdict\": \"%s\", \"frames\": %llu, "
            "\"simulatedMs\": %lld, \"held\": %llu, \"failed\": %llu,\n      \"problems\": [",
            sep, JsonString(r.file).c_str(), VerdictName(r.verdict),
            static_cast<unsigned long long>(r.report.frames),
            static_cast<long long>(r.report.simulatedMs),
            static_cast<unsigned long long>(r.report.held),
            static_cast<unsigned long long>(r.report.failed));
        for (std::size_t i = 0; i < r.problems.size(); ++i) {
            std::fprintf(o, "%s%s", i ? ", " : "", JsonString(r.problems[i]).c_str());
        }
        std::fprintf(o, "],\n      \"warningCount\": %llu, \"warnings\": [",
                     static_cast<unsigned long long>(r.report.warningCount));
        for (std::size_t i = 0; i < r.report.warnings.size(); ++i) {
            std::fprintf(o, "%s%s", i ? ", " : "", JsonString(r.report.warnings[i]).c_str());
        }
        std::fputs("],\n      \"cases\": [", o);
        const char* caseSep = "\n";
        if (!r.caseLog.empty()) {
            ReadCases(r.caseLog, [&](const Case& c) {
                std::fprintf(o,
                             "%s        {\"line\": %d, \"name\": %s, \"held\": %llu, \"failed\": "
                             "%llu, \"failures\": [",
                             caseSep, c.line, JsonString(c.text).c_str(),
                             static_cast<unsigned long long>(c.held),
                             static_cast<unsigned long long>(c.failed));
                for (std::size_t i = 0; i < c.failures.size(); ++i) {
                    std::fprintf(o, "%s%s", i ? ", " : "", JsonString(c.failures[i]).c_str());
                }
                std::fputs("]}", o);
                caseSep = ",\n";
            });
        }
        std::fputs(*caseSep == ',' ? "\n      ]}" : "]}", o);
        sep = ",\n";
    }
    std::fputs("\n  ]\n}\n", o);
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

}  // namespace atshost
