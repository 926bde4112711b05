// Sections: usage; the command line; the scenarios named; limits; JUnit and JSON; one scenario;
// the whole command.
#include "host/commands/run/RunCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/platform/AtomicFile.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/OutputSet.h"
#include "host/platform/Terminal.h"
#include "host/hosts/HostProfile.h"
#include "host/outputs/ComparedPage.h"
#include "host/outputs/Markup.h"

namespace atshost {

namespace {

// ---- Usage ----

const char kRunUsage[] =
    "usage: atshost run SCENARIO|FOLDER ... [options]\n"
    "\n"
    "Plays each scenario (a folder: every *.scenario in it, in name order) on a fresh load of\n"
    "the plug-in and prints a summary per scenario, and a total for several.\n"
    "\n"
    "options (--opt VALUE or --opt=VALUE):\n"
#ifdef _WIN32
    "  --plugin PATH.dll   the plug-in to load (default: Halvern_ats.dll beside atshost.exe)\n"
    "  --timeout MS        a call into the plug-in that takes longer has hung (default 3000)\n"
#endif
    "  --trace FILE.csv    a row per frame: time, speed, handles, each slot the plug-in changed\n"
    "  --chart FILE.svg    speed, notches, and a lane per slot the plug-in changed\n"
    "  --html FILE.html    a page of the run, event by event, with a cab view, for any browser\n"
    "  --golden FILE.csv   missing: the trace is recorded there; present: the trace must equal it\n"
    "                      (with --html, the page shows the golden run and every difference)\n"
    "  --junit FILE.xml    JUnit XML: a testsuite per scenario, a testcase per expect line\n"
    "  --json FILE.json    the same results as JSON\n"
    "  --host NAME         call the plug-in as that simulator does: bve4 (the default), openbve,\n"
    "                      bridge or multiplexer; a refusal or invalid mark fails the run unless\n"
    "                      the scenario expects it (the command line wins over a host statement)\n"
    "  --mark-unwritten    fill both arrays with 0x5EEDF00D before every frame; a slot still\n"
    "                      holding it was not written, and is left empty in the trace\n"
    "  --no-limit          allow runs over 100 million frames or traces over 10 GB\n"
    "  --help              this text\n"
    "--trace, --chart, --html and --golden need a single scenario. Every output is checked before "
    "the\n"
    "first call (a regular file or none, in a folder that exists, not a file the run reads, not\n"
    "another output) and written only when the run reaches the scenario's end.\n"
    "\n"
    "exit status: 0 every expectation held; 1 an expectation failed or the trace differs from\n"
    "the golden one; 2 unusable scenario, plug-in, output or command line; 3 the plug-in faulted,\n"
    "hung or ended the process; 130 interrupted (Ctrl+C or a signal); several scenarios: the\n"
    "worst of these.\n"
#ifndef _WIN32
    "\n"
    "This build plays the plug-in logic linked into it; atshost.exe loads any plug-in DLL.\n"
#endif
    ;

// ---- The command line ----

struct Command {
    std::vector<std::string> inputs;
    PluginRequest plugin;
    std::string trace, chart, html, golden, junit, json;
    const HostProfile* host = nullptr;
    bool markUnwritten = false;
    bool noLimit = false;
    bool help = false;
};

int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost run: %s\n", message.c_str());
    return kExitUnusable;
}

bool ParseMilliseconds(const std::string& text, std::uint32_t& ms) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || v == 0 || v > 0x7FFFFFFFull) {
        return false;
    }
    ms = static_cast<std::uint32_t>(v);
    return true;
}

// Fills command from argv[2] on; returns kExitSuccess or, after saying what is wrong, the
// status to exit with.
int ParseCommandLine(int argc, char** argv, Command& c) {
    struct Valued {
        const char* name;
        std::string* into;
    };
    const Valued valued[] = {{"--plugin", &c.plugin.pluginPath},
                             {"--trace", &c.trace},
                             {"--chart", &c.chart},
                             {"--html", &c.html},
                             {"--golden", &c.golden},
                             {"--junit", &c.junit},
                             {"--json", &c.json}};
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            c.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            c.help = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto take = [&](std::string& into) {
            if (!hasValue) {
                if (i + 1 >= argc) return false;
                value = argv[++i];
            }
            into = value;
            return true;
        };
        bool known = false;
        for (const Valued& v : valued) {
            if (arg != v.name) continue;
            known = true;
            if (!take(*v.into) || v.into->empty()) {
                return Unusable(arg + " needs a " +
                                (v.into == &c.plugin.pluginPath ? "path" : "file name"));
            }
        }
        if (known) continue;
        if (arg == "--host") {
            std::string name;
            if (!take(name))
                return Unusable("--host needs a name: " + std::string(HostProfileNames()));
            c.host = FindHostProfile(name);
            if (c.host == nullptr) {
                return Unusable("unknown host " + name + ": expected " + HostProfileNames());
            }
        } else if (arg == "--timeout") {
            std::string ms;
            if (!take(ms) || !ParseMilliseconds(ms, c.plugin.timeoutMs)) {
                return Unusable("--timeout needs a number of milliseconds above 0");
            }
            c.plugin.timeoutGiven = true;
        } else if ((arg == "--mark-unwritten" || arg == "--no-limit") && !hasValue) {
            (arg == "--mark-unwritten" ? c.markUnwritten : c.noLimit) = true;
        } else if (arg == "--mark-unwritten" || arg == "--no-limit") {
            return Unusable(arg + " takes no value");
        } else {
            return Unusable("unknown option " + arg + " (atshost run --help lists them)");
        }
    }
    if (c.help) return kExitSuccess;
    if (c.inputs.empty()) return Unusable("which scenario? (atshost run --help)");
    if (!c.chart.empty() && !c.chart.ends_with(".svg")) {
        return Unusable("--chart " + c.chart + ": the chart is SVG; name it FILE.svg");
    }
    return kExitSuccess;
}

// ---- The scenarios named ----

// A path kept in UTF-8 as the file system library takes it: its plain strings are in the system's
// code page on Windows, which cannot spell every name.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Every scenario the inputs name: files as given, folders as their *.scenario files sorted.
bool ExpandInputs(const std::vector<std::string>& inputs, std::vector<std::string>& scenarios,
                  std::string& error) {
    namespace fs = std::filesystem;
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (!fs::is_directory(PathOf(input), ec)) {
            scenarios.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(PathOf(input), ec)) {
            if (entry.path().extension() == ".scenario") {
                const std::u8string u8 = entry.path().filename().u8string();
                const std::string name(u8.begin(), u8.end());
                found.push_back(input + (input.ends_with('/') ? "" : "/") + name);
            }
        }
        if (ec) return (error = input + ": cannot list the folder: " + ec.message(), false);
        if (found.empty()) return (error = input + ": no *.scenario file in this folder", false);
        std::sort(found.begin(), found.end());
        scenarios.insert(scenarios.end(), found.begin(), found.end());
    }
    return true;
}

// ---- Limits ----

// The fewest bytes a trace row takes: the frame number and seven short fields.
constexpr std::uint64_t kLeastTraceRowBytes = 24;

bool WithinLimits(const Scenario& s, bool traced, std::string& why) {
    const std::uint64_t traceBytes = traced ? s.frameCount * kLeastTraceRowBytes : 0;
    if (s.frameCount <= kMaxPlannedFrames && traceBytes <= kMaxTraceBytes) return true;
    char text[400];
    std::snprintf(
        text, sizeof text,
        "%s: refused: %llu frames planned (%.1f hours simulated)%s; the limits are "
        "%llu frames and a %.0f GB trace. Add --no-limit to run it anyway.",
        s.fileName.c_str(), static_cast<unsigned long long>(s.frameCount),
        static_cast<double>(s.plannedRunMs) / 3600000.0,
        traced
            ? (", a trace of at least " + std::to_string(traceBytes / 1000000000) + " GB").c_str()
            : "",
        static_cast<unsigned long long>(kMaxPlannedFrames),
        static_cast<double>(kMaxTraceBytes) / 1e9);
    why = text;
    return false;
}

// ---- JUnit and JSON ----

enum class Verdict { Passed, Failed, Unusable, Faulted, Interrupted };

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

struct ScenarioResult {
    std::string file;
    Verdict verdict = Verdict::Unusable;
    std::vector<std::string> problems;  // reader errors, the fault, a golden difference
    RunReport report;
    std::string caseLog;  // path of its case log, empty when it did not run
};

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

// ---- One scenario ----

struct Outputs {
    std::string trace, chart, html, golden;  // the temporary files written in their place
    bool goldenExists = false;
};

void PlayOne(PluginHost& host, const Command& c, const Scenario& scenario, const Outputs& out,
             ScenarioResult& result) {
    std::string why;
    const bool traced = !c.trace.empty() || !c.golden.empty();
    if (!c.noLimit && !WithinLimits(scenario, traced, why)) {
        result.problems.push_back(why);
        result.verdict = Verdict::Unusable;
        return;
    }
    // Scratch files go beside the output they serve, where there is room for it.
    const std::string& besides = !c.trace.empty() ? c.trace : c.golden;
    std::unique_ptr<ScratchFile> frames, compared;
    if (traced) {
        frames = std::make_unique<ScratchFile>(besides, "scratch");
        if (out.goldenExists && c.trace.empty()) {
            compared = std::make_unique<ScratchFile>(besides, "compare");
        }
        for (const ScratchFile* f : {frames.get(), compared.get()}) {
            if (f != nullptr && !f->ok()) {
                result.problems.push_back(f->error());
                result.verdict = Verdict::Unusable;
                return;
            }
        }
    }
    RunOptions options;
    options.markUnwritten = c.markUnwritten;
    options.host = c.host;
    options.showProgress = StderrIsTerminal();
    options.traceScratchPath = traced ? frames->path() : std::string();
    options.chartPath = out.chart;
    options.htmlPath = out.html;
    options.caseLogPath = result.caseLog;
    host.Play(scenario, options, result.report);
    RunReport& report = result.report;
    if (report.interrupted) {
        result.verdict = Verdict::Interrupted;
        return;
    }
    if (!report.fault.empty()) {
        result.problems.push_back(report.fault);
        result.verdict = Verdict::Faulted;
        return;
    }
    if (!report.error.empty() || !report.completed) {
        result.problems.push_back(report.error.empty() ? "the run did not reach the end"
                                                       : report.error);
        result.verdict = Verdict::Unusable;
        return;
    }
    result.verdict = report.failed == 0 ? Verdict::Passed : Verdict::Failed;
    if (!traced) return;
    // The trace goes to --trace, else to the golden file being recorded, else aside to compare.
    const std::string csv = !out.trace.empty()  ? out.trace
                            : !out.goldenExists ? out.golden
                                                : compared->path();
    std::string error;
    if (!WriteTrace(frames->path(), csv, c.markUnwritten, options.showProgress, error)) {
        result.problems.push_back(error);
        result.verdict = Interrupted() ? Verdict::Interrupted : Verdict::Unusable;
        return;
    }
    if (c.golden.empty()) return;
    if (!out.goldenExists) {
        if (csv != out.golden && !CopyFileInto(csv, out.golden, error)) {
            result.problems.push_back(c.golden + ": cannot record the golden trace: " + error);
            result.verdict = Verdict::Unusable;
        }
        return;
    }
    std::string difference;
    if (!SameTrace(c.golden, csv, difference)) {
        result.problems.push_back(c.golden +
                                  ": the trace differs from the golden one: " + difference);
        result.verdict = Verdict::Failed;
    }
    // The page shows the golden run beside this one, every difference marked and listed.
    if (!out.html.empty() &&
        !AddGoldenComparison(out.html, scenario.fileName, csv, c.golden, error)) {
        result.problems.push_back(error);
        result.verdict = Interrupted() ? Verdict::Interrupted : Verdict::Unusable;
    }
}

}  // namespace

// ---- The whole command ----

const char* RunUsage() { return kRunUsage; }

int RunCommand(int argc, char** argv) {
    // From the start, so that no moment of the run is left to the default handling, which ends
    // the process at once (under Wine with status 0).
    CatchInterrupts();
    Command c;
    c.plugin.argc = argc;
    c.plugin.argv = argv;
    if (const int status = ParseCommandLine(argc, argv, c); status != kExitSuccess) {
        if (status == kExitUnusable) std::fputs("\n", stderr), std::fputs(kRunUsage, stderr);
        return status;
    }
    if (c.help) return (std::fputs(kRunUsage, stdout), kExitSuccess);

    std::vector<std::string> paths;
    std::string error;
    if (!ExpandInputs(c.inputs, paths, error)) return Unusable(error);
    if (paths.size() > 1 &&
        (!c.trace.empty() || !c.chart.empty() || !c.html.empty() || !c.golden.empty())) {
        return Unusable("--trace, --chart, --html and --golden need a single scenario; " +
                        std::to_string(paths.size()) + " were named");
    }

    // Every scenario is read and checked before the first call.
    std::vector<ScenarioResult> results(paths.size());
    std::vector<Scenario> scenarios(paths.size());
    bool anyUsable = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        results[i].file = paths[i];
        std::vector<std::string> errors;
        if (ReadScenario(paths[i], scenarios[i], errors)) {
            anyUsable = true;
            continue;
        }
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        results[i].problems = errors;
        results[i].verdict = Verdict::Unusable;
    }

    std::unique_ptr<PluginHost> host = MakePluginHost(c.plugin, error);
    if (!host) return Unusable(error);

    OutputSet outputs;
    for (const std::string& p : paths) outputs.Protect(p);
    if (!c.plugin.pluginPath.empty()) outputs.Protect(c.plugin.pluginPath);
    Outputs out;
    std::string junitPartial, jsonPartial;
    out.goldenExists = !c.golden.empty() && std::filesystem::exists(PathOf(c.golden));
    if (out.goldenExists) outputs.Protect(c.golden);
    struct Wanted {
        const char* what;
        std::string target;
        std::string& partial;
    };
    const Wanted wanted[] = {
        {"trace", c.trace, out.trace},
        {"chart", c.chart, out.chart},
        {"page", c.html, out.html},
        {"golden trace", out.goldenExists ? std::string() : c.golden, out.golden},
        {"JUnit report", c.junit, junitPartial},
        {"JSON report", c.json, jsonPartial}};
    for (const Wanted& w : wanted) {
        if (!w.target.empty() && !outputs.Add(w.what, w.target, w.partial, error)) {
            return Unusable(error);
        }
    }

    const std::string plugin = host->Describe();
    std::printf("plug-in: %s\n", plugin.c_str());
    int status = kExitSuccess;
    std::vector<std::unique_ptr<ScratchFile>> caseLogs;
    for (std::size_t i = 0; i < paths.size() && anyUsable; ++i) {
        ScenarioResult& r = results[i];
        if (r.verdict == Verdict::Unusable && !r.problems.empty()) {
            status = std::max(status, kExitUnusable);
            continue;
        }
        if (Interrupted()) {
            r.verdict = Verdict::Interrupted;
            break;
        }
        if (!c.junit.empty() || !c.json.empty()) {
            caseLogs.push_back(
                std::make_unique<ScratchFile>(!c.junit.empty() ? c.junit : c.json, "cases"));
            r.caseLog = caseLogs.back()->path();
        }
        PlayOne(*host, c, scenarios[i], out, r);
        if (paths.size() > 1 || r.verdict != Verdict::Unusable) {
            std::fputs(Summarize(scenarios[i], r.report).c_str(), stdout);
        }
        for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
        status = std::max(status, ExitStatusOf(r.verdict));
        if (r.verdict == Verdict::Interrupted) break;
    }
    if (!anyUsable) status = kExitUnusable;

    if (status == kExitInterrupted || Interrupted()) {
        outputs.Discard();
        std::fprintf(stderr, "atshost run: interrupted; no output was written or changed\n");
        return kExitInterrupted;
    }
    const bool ranToEnd = paths.size() == 1 && (results[0].verdict == Verdict::Passed ||
                                                results[0].verdict == Verdict::Failed);
    if (!ranToEnd) {
        for (const std::string* p : {&out.trace, &out.chart, &out.html, &out.golden}) {
            if (!p->empty()) outputs.Drop(*p);
        }
    }
    if (!c.junit.empty() && !WriteJunit(junitPartial, plugin, results)) {
        return Unusable(c.junit + ": cannot write the JUnit report");
    }
    if (!c.json.empty() && !WriteJson(jsonPartial, plugin, results, status)) {
        return Unusable(c.json + ": cannot write the JSON report");
    }
    if (!outputs.Commit(error)) return Unusable(error);
    if (ranToEnd) {
        if (!c.trace.empty()) std::printf("trace: %s\n", c.trace.c_str());
        if (!c.chart.empty()) std::printf("chart: %s\n", c.chart.c_str());
        if (!c.html.empty()) std::printf("page: %s\n", c.html.c_str());
        if (!c.golden.empty()) {
            std::printf("golden: %s, %s\n", c.golden.c_str(),
                        !out.goldenExists             ? "recorded"
                        : results[0].problems.empty() ? "the trace matches it"
                                                      : "the trace differs");
        }
    } else if (!c.trace.empty() || !c.chart.empty() || !c.html.empty() || !c.golden.empty()) {
        std::printf(
            "no trace, chart, page or golden trace written: the run did not reach the "
            "end\n");
    }
    if (!c.junit.empty()) std::printf("JUnit report: %s\n", c.junit.c_str());
    if (!c.json.empty()) std::printf("JSON report: %s\n", c.json.c_str());
    if (paths.size() > 1) {
        int counts[5] = {};
        std::printf("\n");
        for (const ScenarioResult& r : results) {
            ++counts[static_cast<int>(r.verdict)];
            std::printf("  %-11s %s\n", VerdictName(r.verdict), r.file.c_str());
        }
        std::printf(
            "%zu scenarios: %d passed, %d failed, %d unusable, %d faulted; exit status %d\n",
            results.size(), counts[0], counts[1], counts[2], counts[3], status);
    }
    return status;
}

}  // namespace atshost
