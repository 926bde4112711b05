// Sections: the scenarios named; limits; one scenario; the whole command.
#include "host/commands/run/RunCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/commands/run/RecordingRun.h"
#include "host/commands/run/RunCommandLine.h"
#include "host/commands/run/RunResults.h"
#include "host/commands/run/TrainForRun.h"
#include "host/hosts/HostProfile.h"
#include "host/outputs/ComparedPage.h"
#include "host/hosts/ProfileText.h"
#include "host/outputs/CsvTrace.h"
#include "host/outputs/GoldenTrace.h"
#include "host/outputs/Markup.h"
#include "host/outputs/Summary.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/OutputSet.h"
#include "host/platform/Terminal.h"
#include "host/train/TrainHosts.h"

namespace atshost {

namespace {

// ---- The scenarios named ----

// The PE machine of the DLLs this program loads, for the train's DLL of that machine.
#if defined(_WIN32) && defined(__x86_64__)
constexpr unsigned kThisMachine = train::kMachineX64;
#else
// Any build but the 64-bit Windows one asks the train for its 32-bit DLL, the build with linked
// logic included.
constexpr unsigned kThisMachine = train::kMachineI386;
#endif

// A path kept in UTF-8 as the file system library takes it: its plain strings are in the system's
// code page on Windows, which cannot spell every name.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Every scenario the inputs name: files as given, folders as their *.scenario files sorted.
bool ExpandInputs(const std::vector<std::string>& inputs, std::vector<std::string>& scenarios,
                  std::string& error) {
    namespace fs = std::filesystem;
    // The order of the command line is kept, each folder's files standing where the folder was
    // named. Duplicates stay: a scenario named twice is played twice and counts as two.
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A path that does not exist is no folder either, so it goes on as a scenario and fails
        // when it is read.
        if (!fs::is_directory(PathOf(input), ec)) {
            scenarios.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(PathOf(input), ec)) {
            if (entry.path().extension() == ".scenario") {
                // The name is taken as UTF-8, not as a plain string, to match input and what
                // PathOf expects.
                const std::u8string u8 = entry.path().filename().u8string();
                const std::string name(u8.begin(), u8.end());
                found.push_back(input + (input.ends_with('/') ? "" : "/") + name);
            }
        }
        // A folder that cannot be opened gives an empty loop, so ec is tested first; otherwise it
        // would be reported as a folder without scenarios.
        if (ec) return (error = input + ": cannot list the folder: " + ec.message(), false);
        if (found.empty()) return (error = input + ": no *.scenario file in this folder", false);
        // The listing comes in no set order. Sorting makes runs repeatable; it goes by characters,
        // so run10.scenario comes before run2.scenario.
        std::sort(found.begin(), found.end());
        scenarios.insert(scenarios.end(), found.begin(), found.end());
    }
    return true;
}

// ---- Limits ----

// The fewest bytes a trace row takes: the frame number and seven short fields.
constexpr std::uint64_t kLeastTraceRowBytes = 24;

// Judges the planned run before any call is made. The trace size is a lower bound from the
// shortest possible row and counts only when a trace is made. For example, 100,000,001 frames are
// one too many; traced, they need at least 2,400,000,024 bytes, which the message gives as 2 GB
// because the division drops the rest.
bool WithinLimits(const Scenario& s, bool traced, std::string& why) {
    const std::uint64_t traceBytes = traced ? s.frameCount * kLeastTraceRowBytes : 0;
    if (s.frameCount <= kMaxPlannedFrames && traceBytes <= kMaxTraceBytes) return true;
    char text[400];
    // snprintf cuts the message at the buffer's size, so a very long file name shortens the text
    // but cannot overrun it.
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

// ---- One scenario ----

struct Outputs {
    // An empty name means that the output was not asked for. golden is also empty when the golden
    // file already exists, since it is then only read.
    std::string trace, chart, html, golden;  // the temporary files written in their place
    bool goldenExists = false;
};

// Plays one scenario and settles its verdict: limits, scratch files, the run itself, then the
// trace and the golden comparison. Each step that fails adds a line to result.problems, sets the
// verdict and returns, so later steps can count on the earlier ones. It writes only to temporary
// files; RunCommand decides whether they take their final names.
void PlayOne(PluginHost& host, const Command& c, const Scenario& scenario, const Outputs& out,
             ScenarioResult& result) {
    std::string why;
    // A golden file needs a trace as well, to be recorded or compared, even when --trace is not
    // given.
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
        // Only a comparison without --trace needs a file of its own for the CSV; with --trace, the
        // trace's temporary file is the one compared.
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
    // The outputs this run feeds, each written to its temporary file.
    OutputFiles files;
    // The run fills a scratch file, and WriteTrace makes the CSV from it once the run has reached
    // its end.
    files.traceScratch = traced ? frames->path() : std::string();
    files.chart = out.chart;
    files.page = out.html;
    files.caseLog = result.caseLog;
    host.Play(scenario, options, files, result.report);
    RunReport& report = result.report;
    // The order matters: an interrupted run is reported as such even if it also left a fault or an
    // error, and a fault wins over an error.
    if (report.interrupted) {
        result.verdict = Verdict::Interrupted;
        return;
    }
    if (!report.fault.empty()) {
        result.problems.push_back(report.fault);
        result.verdict = Verdict::Faulted;
        return;
    }
    // A run that stopped early without giving a reason must not pass, so a missing completed flag
    // counts as an error too.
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
        // WriteTrace can also fail because the user stopped it; asking Interrupted() keeps that
        // from being reported as an unusable output.
        result.verdict = Interrupted() ? Verdict::Interrupted : Verdict::Unusable;
        return;
    }
    if (c.golden.empty()) return;
    if (!out.goldenExists) {
        // Both names are the same when only --golden was given, and the trace is then already in
        // place. With --trace as well, the CSV is written once and copied.
        if (csv != out.golden && !CopyFileInto(csv, out.golden, error)) {
            result.problems.push_back(c.golden + ": cannot record the golden trace: " + error);
            result.verdict = Verdict::Unusable;
        }
        return;
    }
    std::string difference;
    // A difference fails the run even when every expectation held. There is no return here,
    // because the page is completed below whether or not the traces agree.
    if (!SameTrace(c.golden, csv, difference)) {
        result.problems.push_back(c.golden +
                                  ": the trace differs from the golden one: " + difference);
        result.verdict = Verdict::Failed;
    }
    // The page shows the golden run beside this one, every difference marked and listed.
    if (!out.html.empty() &&
        !AddGoldenComparison(out.html, scenario.fileName, csv, c.golden, error)) {
        // This can replace the Failed set just above. The verdict is then neither Passed nor
        // Failed, so RunCommand drops the trace, chart and page together.
        result.problems.push_back(error);
        result.verdict = Interrupted() ? Verdict::Interrupted : Verdict::Unusable;
    }
}

}  // namespace

// ---- The whole command ----

int RunCommand(int argc, char** argv) {
    // From the start, so that no moment of the run is left to the default handling, which ends
    // the process at once (under Wine with status 0).
    CatchInterrupts();
    Command c;
    c.plugin.argc = argc;
    c.plugin.argv = argv;
    // Needs argc of at least 2, with the command's name in argv[1].
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Help has been printed by then and returns success, so c.help has to be tested apart from the
    // status.
    if (const int status = ParseCommandLine(args, c); status != kExitSuccess || c.help) {
        return status;
    }
    if (c.explain) {
        const std::string text = ExplainProfile(c.host ? *c.host : DefaultHostProfile());
        return (std::fputs(text.c_str(), stdout), kExitSuccess);
    }

    std::vector<std::string> paths;
    std::string error;
    if (!ExpandInputs(c.inputs, paths, error)) return Unusable(error);
    // The four options name one file each, which several scenarios would have to share. The test
    // uses the expanded list, so a folder holding a single scenario is accepted.
    if (paths.size() > 1 &&
        (!c.trace.empty() || !c.chart.empty() || !c.html.empty() || !c.golden.empty())) {
        return Unusable("--trace, --chart, --html and --golden need a single scenario; " +
                        std::to_string(paths.size()) + " were named");
    }

    // Every scenario is read and checked before the first call.
    std::vector<ScenarioResult> results(paths.size());
    // scenarios, results and fromTrain run parallel to paths: index i means the same scenario in
    // all of them, so none may be filtered or sorted alone.
    std::vector<Scenario> scenarios(paths.size());
    bool anyUsable = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        results[i].file = paths[i];
        std::vector<std::string> errors;
        // One unreadable scenario does not stop the command. Its errors are printed here and kept
        // for the reports, and the others are still played.
        if (ReadScenario(paths[i], scenarios[i], errors)) {
            anyUsable = true;
            continue;
        }
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        results[i].problems = errors;
        results[i].verdict = Verdict::Unusable;
    }

    // What the scenarios leave out comes from the train, read before any output is made.
    TrainForRun train;
    std::vector<std::string> fromTrain(paths.size());
    if (!c.train.empty()) {
        if (!ReadTrainForRun(c.train, c.host, kThisMachine, train, error)) return Unusable(error);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!results[i].problems.empty()) continue;  // could not be read
            if (!TakeTrain(scenarios[i], train, fromTrain[i], error)) return Unusable(error);
        }
#ifdef _WIN32
        // Has to come before RecordedPluginDefault, which gives nothing once a path is set:
        // --plugin wins over the train's DLL, and that over the plug-in a recording names.
        if (c.plugin.pluginPath.empty()) c.plugin.pluginPath = train.plugin;
#endif
    }

    // One recording among several scenarios is enough to refuse the whole command, before anything
    // is played.
    if (const std::string refused = ReplayRefusal(c, scenarios); !refused.empty()) {
        return Unusable(refused);
    }
    c.plugin.recordedPlugin = RecordedPluginDefault(c, scenarios);
    std::unique_ptr<PluginHost> host = MakePluginHost(c.plugin, error);
    if (!host) return Unusable(error);

    // What the run reads is protected before the outputs are added, so that an output naming one
    // of those files can be refused.
    OutputSet outputs;
    for (const std::string& f : train.filesRead) outputs.Protect(f);
    for (const std::string& p : paths) outputs.Protect(p);
    if (!c.plugin.pluginPath.empty()) outputs.Protect(c.plugin.pluginPath);
    Outputs out;
    std::string junitPartial, jsonPartial;
    // Decided once, before anything is written, and relied on to the end. An existing golden file
    // is an input: it is protected, and its target in wanted is left empty. A missing one is an
    // output like the others.
    out.goldenExists = !c.golden.empty() && std::filesystem::exists(PathOf(c.golden));
    if (out.goldenExists) outputs.Protect(c.golden);
    // partial refers to the variable that receives the temporary file's name; it stays empty for
    // an output that was not asked for.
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
    if (!train.plugin.empty()) {
#ifdef _WIN32
        const char* how =
            c.plugin.pluginPath == train.plugin ? "named" : "--plugin wins over the DLL named";
#else
        const char* how =
            "this build plays the plug-in logic linked into it; atshost.exe loads the DLL named";
#endif
        std::printf("  %s by the train's %s\n", how, train.pluginFrom.c_str());
    }
    int status = kExitSuccess;
    // The scratch files are held until the command ends, because each r.caseLog is a path the
    // report writers receive after the loop.
    std::vector<std::unique_ptr<ScratchFile>> caseLogs;
    for (std::size_t i = 0; i < paths.size() && anyUsable; ++i) {
        ScenarioResult& r = results[i];
        // Could not be read: its errors are already on stderr, so only the exit status is raised.
        if (r.verdict == Verdict::Unusable && !r.problems.empty()) {
            status = std::max(status, kExitUnusable);
            continue;
        }
        // status is left as it is; the test after the loop asks Interrupted() again and ends the
        // command.
        if (Interrupted()) {
            r.verdict = Verdict::Interrupted;
            break;
        }
        if (!c.junit.empty() || !c.json.empty()) {
            caseLogs.push_back(
                std::make_unique<ScratchFile>(!c.junit.empty() ? c.junit : c.json, "cases"));
            r.caseLog = caseLogs.back()->path();
        }
        if (scenarios[i].recording) {
            std::fputs(RecordedPluginLines(scenarios[i], host->PluginFile()).c_str(), stdout);
        }
        PlayOne(*host, c, scenarios[i], out, r);
        // The cause first: a fault or a refusal before the summary of what the run got to, and
        // a run refused before its first call (a limit, a plug-in that cannot be loaded) without
        // a summary of nothing.
        const bool causeFirst = r.verdict == Verdict::Faulted || r.verdict == Verdict::Unusable;
        const bool played = r.report.completed || r.report.frames > 0;
        if (causeFirst) {
            for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
        }
        // A passed, failed or interrupted run is summarized in any case, a faulted or unusable one
        // only if it got somewhere. A fault after 40 frames thus prints the fault, then the
        // summary of those 40 frames.
        if (played || (r.verdict != Verdict::Unusable && r.verdict != Verdict::Faulted)) {
            std::fputs(Summarize(scenarios[i], r.report).c_str(), stdout);
            std::fputs(fromTrain[i].c_str(), stdout);
        }
        if (!causeFirst) {
            for (const std::string& p : r.problems) std::printf("%s\n", p.c_str());
        }
        // The worst status is the highest number: scenarios ending with 1, 0 and 3 give 3.
        status = std::max(status, ExitStatusOf(r.verdict));
        if (r.verdict == Verdict::Interrupted) break;
    }
    if (!anyUsable) status = kExitUnusable;

    // Comes before any report is written or any output takes its place, so an interruption leaves
    // earlier files as they were.
    if (status == kExitInterrupted || Interrupted()) {
        outputs.Discard();
        std::fprintf(stderr, "atshost run: interrupted; no output was written or changed\n");
        return kExitInterrupted;
    }
    // A failed run counts as well: its trace and page are what shows the failure. A faulted,
    // unusable or interrupted one does not.
    const bool ranToEnd = paths.size() == 1 && (results[0].verdict == Verdict::Passed ||
                                                results[0].verdict == Verdict::Failed);
    if (!ranToEnd) {
        // Dropped one by one, so that the JUnit and JSON reports still get written for a run that
        // stopped early.
        for (const std::string* p : {&out.trace, &out.chart, &out.html, &out.golden}) {
            if (!p->empty()) outputs.Drop(*p);
        }
    }
    if (!c.junit.empty() && !WriteJunit(junitPartial, plugin, results)) {
        return Unusable(c.junit + ": cannot write the JUnit report");
    }
    // The JSON report receives the final status, so it has to be written after everything that can
    // raise it in the loop.
    if (!c.json.empty() && !WriteJson(jsonPartial, plugin, results, status)) {
        return Unusable(c.json + ": cannot write the JSON report");
    }
    // Commit comes after every temporary file is complete, and the lines naming the files are
    // printed only once it has succeeded.
    if (!outputs.Commit(error)) return Unusable(error);
    if (ranToEnd) {
        if (!c.trace.empty()) std::printf("trace: %s\n", c.trace.c_str());
        if (!c.chart.empty()) std::printf("chart: %s\n", c.chart.c_str());
        if (!c.html.empty()) std::printf("page: %s\n", c.html.c_str());
        if (!c.golden.empty()) {
            // For a run that reached its end, the only problem PlayOne can have added is a golden
            // difference; failed expectations are counted in the report instead. So an empty list
            // means that the trace matches.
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
        // Indexed by Verdict's numeric values: the total below relies on passed, failed, unusable
        // and faulted being 0 to 3, and a sixth value would need a larger array.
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
