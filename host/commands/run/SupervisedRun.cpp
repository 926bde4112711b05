// Sections: the report as it crosses the pipe; the child; the supervised host (the parent); the
// plug-in host this build makes.
#include "host/commands/run/SupervisedRun.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/CommandLine.h"
#include "host/commands/run/RunCommand.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/ChildTemporaries.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/Paths.h"
#include "host/platform/Progress.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"
#include "host/win32/OwnProgram.h"

#include "host/platform/WideText.h"
#include "host/win32/ChildSide.h"
#include "host/win32/GuardedPlugin.h"
#include "host/win32/HandlerWatch.h"
#include "host/win32/SideEffects.h"
#include "host/win32/StaleTemporaries.h"
#include "host/win32/Supervisor.h"
#include "host/win32/WorkFolder.h"

namespace atshost {

namespace {

std::string DefaultPlugin() {
    const std::string exe = OwnProgramPath();
    const std::size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
           "Halvern_ats.dll";
}

// How the plug-in was chosen: named, or the one the recording names, or the default.
enum class Chosen { kNamed, kRecorded, kDefault };

std::string Describe(const std::string& path, Chosen chosen) {
    switch (chosen) {
        case Chosen::kNamed:
            break;
        case Chosen::kRecorded:
            return FullPath(path) + " (the plug-in the recording names; --plugin names another)";
        case Chosen::kDefault:
            return FullPath(path) + " (the default beside atshost.exe; --plugin names another)";
    }
    return FullPath(path);
}

// ---- The report as it crosses the pipe ----

// A message is one tag letter and its text: 'P' progress, 'F' one listed failure, 'R' the
// report at the end, as lines "KEY VALUE" (strings escaped: \n and \\).
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ProgressMessage(const RunReport& r) {
    char text[128];
    std::snprintf(text, sizeof text, "P%llu %lld %llu %llu",
                  static_cast<unsigned long long>(r.frames), static_cast<long long>(r.simulatedMs),
                  static_cast<unsigned long long>(r.held),
                  static_cast<unsigned long long>(r.failed));
    return text;
}

void ReadProgress(const std::string& m, RunReport& r) {
    unsigned long long frames = 0, held = 0, failed = 0;
    long long ms = 0;
    if (std::sscanf(m.c_str() + 1, "%llu %lld %llu %llu", &frames, &ms, &held, &failed) == 4) {
        r.frames = frames;
        r.simulatedMs = ms;
        r.held = held;
        r.failed = failed;
    }
}

std::string Serialized(const RunReport& r) {
    std::string out = "R" + ProgressMessage(r).substr(1) + "\n";
    out += std::string("completed ") + (r.completed ? "1" : "0") + "\n";
    out += std::string("interrupted ") + (r.interrupted ? "1" : "0") + "\n";
    out += "fault " + Escaped(r.fault) + "\n";
    out += "error " + Escaped(r.error) + "\n";
    out += "host " + Escaped(r.hostSummary) + "\n";
    for (const auto& [slot, c] : r.sounds) {
        out += "sound " + std::to_string(slot) + " " + std::to_string(c.stop) + " " +
               std::to_string(c.loop) + " " + std::to_string(c.once) + " " +
               std::to_string(c.other) + "\n";
    }
    for (const std::string& f : r.failures) out += "failure " + Escaped(f) + "\n";
    out += "warnings " + std::to_string(r.warningCount) + "\n";
    for (const std::string& w : r.warnings) out += "warning " + Escaped(w) + "\n";
    return out;
}

void Deserialize(const std::string& m, RunReport& r) {
    const std::size_t firstBreak = m.find('\n');
    ReadProgress("P" + m.substr(1, firstBreak - 1), r);
    r.failures.clear();
    std::size_t at = firstBreak + 1;
    while (at < m.size()) {
        std::size_t end = m.find('\n', at);
        if (end == std::string::npos) end = m.size();
        const std::string line = m.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "completed") r.completed = value == "1";
        if (key == "interrupted") r.interrupted = value == "1";
        if (key == "fault") r.fault = Unescaped(value);
        if (key == "error") r.error = Unescaped(value);
        if (key == "host") r.hostSummary = Unescaped(value);
        if (key == "failure") r.failures.push_back(Unescaped(value));
        if (key == "warning") r.warnings.push_back(Unescaped(value));
        if (key == "warnings") r.warningCount = std::strtoull(value.c_str(), nullptr, 10);
        if (key == "sound") {
            int slot = 0;
            unsigned long long stop = 0, loop = 0, once = 0, other = 0;
            if (std::sscanf(value.c_str(), "%d %llu %llu %llu %llu", &slot, &stop, &loop, &once,
                            &other) == 5) {
                r.sounds.push_back({slot, {stop, loop, once, other}});
            }
        }
    }
}

// ---- The child's command line ----

// A run's job as the child is handed it, each field a named option: the parent writes them and
// the child reads them through this one declaration.
struct JobTexts {
    std::string plugin, scenario, host, traceScratch, chart, page, caseLog, slotUse;
    std::string scenarioName;  // the name of a scenario held in memory; empty for a file
    std::string defaults;      // a scratch file of the defaults it took (TakeDefaults); empty: none
    bool markUnwritten = false;
    ChildHandles handles;
};

void DeclareJob(CommandLine& line, JobTexts& t) {
    DeclareChildHandles(line, t.handles);
    line.Value("--plugin", t.plugin, "PATH", "", "a path", true);
    line.Value("--scenario", t.scenario, "FILE", "", "a file name", true);
    line.Value("--host", t.host, "NAME", "", "a name", true);
    line.Value("--trace-scratch", t.traceScratch, "FILE", "", "a file name", true);
    line.Value("--chart", t.chart, "FILE", "", "a file name", true);
    line.Value("--page", t.page, "FILE", "", "a file name", true);
    line.Value("--case-log", t.caseLog, "FILE", "", "a file name", true);
    line.Value("--slot-use", t.slotUse, "FILE", "", "a file name", true);
    line.Value("--scenario-name", t.scenarioName, "NAME", "", "a name", true);
    line.Value("--defaults", t.defaults, "FILE", "", "a file name", true);
    line.Flag("--mark-unwritten", t.markUnwritten, "", true);
}

constexpr char kChildRun[] = "atshost --supervised-child run";

// ---- The child ----

struct ChildJob {
    std::string pluginPath;
    Scenario scenario;
    RunOptions options;
    OutputFiles files;
};

// Sends the listed failures as they happen and the counts now and then, so that a run the
// parent has to end still reports how far it came.
class ProgressSender final : public RunObserver {
  public:
    explicit ProgressSender(const RunReport& report) : report_(report) {}
    void Checked(const Statement&, const Expectation&, const std::string& failure) override {
        if (!failure.empty() && sent_ < kMaxListedFailures) {
            ++sent_;
            ChildSide::Send("F" + report_.failures.back());
        }
        Tick();
    }
    void Frame(const FrameView& f) override {
        if ((f.index & 0x3FF) == 0) Tick();
    }

  private:
    void Tick() {
        const DWORD now = GetTickCount();
        if (now - last_ < kEveryMs) return;
        last_ = now;
        ChildSide::Send(ProgressMessage(report_));
    }
    static constexpr DWORD kEveryMs = 200;
    const RunReport& report_;
    std::size_t sent_ = 0;
    DWORD last_ = GetTickCount();
};

void RunChildJob(void* context) {
    ChildJob& job = *static_cast<ChildJob*>(context);
    RunReport report;
    GuardedPlugin plugin(job.pluginPath);
    std::string error;
    // A host that calls no missing export (openBVE) plays a plug-in that lacks some.
    const HostProfile* host = ChosenHost(job.scenario, job.options.host);
    const bool anyExports = host && host->missingExports == MissingExports::CallsNothing;
    if (!plugin.Open(error, anyExports)) {
        // A DLL that faults as it is loaded is a plug-in that faulted, not one that is missing.
        (LoadFailedOnFault() ? report.fault : report.error) =
            LoadFailedOnFault() ? job.scenario.fileName + ": " + error : error;
        ChildSide::Send(Serialized(report));
        return;
    }
    if (std::string fault = std::move(LastLoaderFault()); !fault.empty()) {
        ChildSide::Send("Nthe plug-in's " + fault.substr(4));  // past "its "
    }
    ProgressSender progress(report);
    RunPosition position;
    job.options.position = &position;
    job.options.panel = plugin.panel();
    job.options.sound = plugin.sound();
    job.options.missingExports = plugin.missing();
    plugin.Follow(&position);
    RunObserver* const sender[] = {&progress};
    PlayWithOutputs(job.scenario, plugin, job.options, job.files, report, sender);
    ChildSide::LetPluginThreadsSettle();
    // What no fault stopped is found before the verdict.
    if (report.fault.empty() && !report.interrupted) {
        const std::string damage = plugin.VerifyAtEnd();
        if (!damage.empty()) {
            report.fault = job.scenario.fileName + ": " + damage;
            report.completed = false;
        }
    }
    for (const HandlerRegistration& r : TakeHandlerRegistrations()) {
        ChildSide::Send("N" + NoteOn(r));
    }
    ChildSide::Send(Serialized(report));
}

// The child's scenario, read as the parent read it (the file, or a scratch copy of a scenario
// held in memory, with the defaults it took); false with the reason.
bool ChildScenario(const JobTexts& t, Scenario& scenario, std::string& error) {
    std::vector<std::string> errors;
    std::string text;
    const bool read = t.scenarioName.empty()
                          ? ReadScenario(t.scenario, scenario, errors)
                          : ReadWholeFile(t.scenario, text, error) &&
                                ParseScenario(text, t.scenarioName, scenario, errors);
    if (!read) {
        // Checked by the parent a moment ago: the file changed since.
        if (error.empty()) error = errors.empty() ? t.scenario + ": cannot read" : errors.front();
        return false;
    }
    if (t.defaults.empty()) return true;
    Scenario defaults;
    if (!ReadWholeFile(t.defaults, text, error)) return false;
    if (!ParseScenario(text, scenario.fileName, defaults, errors)) {
        return (error = errors.front(), false);
    }
    return TakeDefaults(scenario, defaults, error);
}

}  // namespace

int RunChild(const std::vector<std::string>& args) {
    // Ctrl+C reaches the whole console: the child stops the run itself and reports it.
    CatchInterrupts();
    static ChildJob job;
    JobTexts t;
    CommandLine line(kChildRun, {});
    DeclareJob(line, t);
    if (!line.Parse(args) || !ChildSide::Attach(t.handles)) return kExitUnusable;
    // The paths as the supervisor's folder makes them, for once this process works in its own.
    auto inFull = [](const std::string& path) {
        return path.empty() ? path : ChildSide::InFull(path);
    };
    job.pluginPath = inFull(t.plugin);
    job.options.markUnwritten = t.markUnwritten;
    job.options.host = t.host.empty() ? nullptr : FindHostProfile(t.host);
    job.files.traceScratch = inFull(t.traceScratch);
    job.files.chart = inFull(t.chart);
    job.files.page = inFull(t.page);
    job.files.caseLog = inFull(t.caseLog);
    job.files.slotUse = inFull(t.slotUse);
    // The scenario keeps the name it was given, which every message of the run shows: it is read
    // (and read again as it plays) through a handle opened here, under that name. A scratch
    // copy of one held in memory is a temporary handed down already.
    if (t.scenarioName.empty()) {
        const HANDLE scenarioFile =
            CreateFileW(Wide(t.scenario).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (scenarioFile != INVALID_HANDLE_VALUE) {
            AdoptTemporaries(std::to_string(reinterpret_cast<std::uintptr_t>(scenarioFile)) + " " +
                             t.scenario + "\n");
        }
    } else {
        t.scenario = inFull(t.scenario);  // a temporary handed down, adopted by its full path
    }
    t.defaults = inFull(t.defaults);
    ChildSide::EnterWorkFolder();
    std::string error;
    if (!ChildScenario(t, job.scenario, error)) {
        RunReport report;
        report.error = error;
        ChildSide::Send(Serialized(report));
        ChildSide::Finish();
    }
    ChildSide::RunJob(RunChildJob, &job);
}

namespace {

// ---- The supervised host ----

// A scratch file holding text, beside the first of the run's files (else in the system's folder
// for temporary files); false with the reason.
bool Scratch(const OutputFiles& files, const char* tag, const std::string& text,
             std::unique_ptr<ScratchFile>& scratch, std::string& error) {
    std::string besides;
    for (const std::string* f :
         {&files.slotUse, &files.traceScratch, &files.caseLog, &files.page, &files.chart}) {
        if (besides.empty()) besides = *f;
    }
    if (besides.empty()) {
        wchar_t folder[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        besides = Utf8(std::wstring(folder, n <= MAX_PATH ? n : 0)) + "atshost";
    }
    scratch = std::make_unique<ScratchFile>(besides, tag);
    if (!scratch->ok()) return (error = scratch->error(), false);
    const OpenedFile out(OpenStream(scratch->path(), "wb"));
    if (!out || std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() ||
        std::fflush(out.get()) != 0) {
        return (error = scratch->path() + ": cannot write", false);
    }
    return true;
}

class SupervisedHost final : public PluginHost {
  public:
    SupervisedHost(std::string path, Chosen chosen, std::uint32_t timeoutMs)
        : path_(std::move(path)), chosen_(chosen), timeoutMs_(timeoutMs) {}

    std::string Describe() const override { return atshost::Describe(path_, chosen_); }
    std::string PluginFile() const override { return path_; }

    void Play(const Scenario& scenario, const RunOptions& options, const OutputFiles& files,
              RunReport& report) override {
        report = RunReport{};
        // What an earlier run that was ended left beside these outputs goes (each of this run's
        // temporary files names its output).
        for (const std::string* p :
             {&files.traceScratch, &files.chart, &files.page, &files.caseLog, &files.slotUse}) {
            const std::string target = TargetOfTemporary(*p);
            if (!target.empty()) {
                std::fputs(SayRemoved(target, RemoveStaleTemporaries(target)).c_str(), stderr);
            }
        }
        // The child works in a folder of its own, where the plug-in finds itself as in the
        // simulator's folder; what it leaves there and beside itself is told after the run.
        const WorkFolder work;
        const std::string pluginFolder = FolderOf(FullPath(path_));
        const FolderPicture before = Picture(pluginFolder);
        Supervisor supervisor(timeoutMs_);
        if (work.ok()) supervisor.SetWorkFolder(work.path());
        std::vector<std::string> notes;
        PlayInChild(supervisor, scenario, options, files, report, notes);
        for (std::string& note : SideEffects(supervisor, before, work.ok() ? work.path() : "")) {
            notes.push_back(std::move(note));
        }
        for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
        std::uint64_t leftOut = 0;
        const std::string output = supervisor.TakeOutput(leftOut);
        std::fputs(ShownApart(output, leftOut).c_str(), stdout);
    }

  private:
    void PlayInChild(Supervisor& supervisor, const Scenario& scenario, const RunOptions& options,
                     const OutputFiles& files, RunReport& report,
                     std::vector<std::string>& notes) {
        // A scenario held in memory, and the defaults a scenario took, reach the child as
        // scratch files, which the child reads through the handles it inherits.
        std::unique_ptr<ScratchFile> text, defaults;
        std::string error;
        if (scenario.fromText && !Scratch(files, "scenario", scenario.text, text, error)) {
            report.error = error;
            return;
        }
        if (!scenario.defaultsText.empty() &&
            !Scratch(files, "defaults", scenario.defaultsText, defaults, error)) {
            report.error = error;
            return;
        }
        JobTexts job;
        job.plugin = path_;
        job.scenario = text ? text->path() : scenario.fileName;
        job.host = options.host ? std::string(options.host->name) : std::string();
        job.traceScratch = files.traceScratch;
        job.chart = files.chart;
        job.page = files.page;
        job.caseLog = files.caseLog;
        job.slotUse = files.slotUse;
        job.scenarioName = text ? scenario.fileName : std::string();
        job.defaults = defaults ? defaults->path() : std::string();
        job.markUnwritten = options.markUnwritten;
        CommandLine line(kChildRun, {});
        DeclareJob(line, job);
        if (!supervisor.Start("run", line.Arguments(), error)) {
            report.error = error;
            return;
        }
        std::string message;
        ChildEnd end;
        bool reported = false;
        Progress progress(options.showProgress, scenario.frameCount, "playing");
        while (supervisor.Next(message, end)) {
            if (message.empty()) continue;
            if (message[0] == 'P') {
                ReadProgress(message, report);
                progress.Show(report.frames);
            }
            if (message[0] == 'F' && report.failures.size() < kMaxListedFailures) {
                report.failures.push_back(message.substr(1));
            }
            if (message[0] == 'N') notes.push_back(message.substr(1));
            if (message[0] == 'R') {
                Deserialize(message, report);
                reported = true;
            }
        }
        if (end.kind == ChildEnd::kFinished && reported) return;
        // The child did not get to say how the run went: the supervisor says where it stopped.
        report.completed = false;
        // Before the first statement the plug-in is being loaded, on no line of the scenario.
        const std::string where = scenario.fileName + (end.line == kNoIndex || end.line == 0
                                                           ? std::string(": ")
                                                           : ":" + std::to_string(end.line) + ": ");
        const std::string frame =
            end.frame == kNoIndex ? std::string() : " (frame " + std::to_string(end.frame) + ")";
        if (Interrupted()) {
            report.interrupted = true;
        } else if (end.kind == ChildEnd::kHung) {
            // The loader's calls, DllMain's included, are given longer than --timeout.
            std::string limit = std::to_string(end.limitMs) + " ms";
            if (end.limitMs == timeoutMs_) {
                limit += " (--timeout sets the limit)";
            } else if (end.limitMs == timeoutMs_ * kLoaderFactor) {
                limit +=
                    " (the loader's limit: " + std::to_string(kLoaderFactor) + " times --timeout)";
            }
            report.fault = end.inCall
                               ? where + end.call + frame + " did not return within " + limit
                               // Outside any call the child runs its own code, which is given
                               // far longer: it stopped answering after the call, not in it.
                               : where + "the child process stopped answering after " +
                                     end.call + frame + ", outside any call, for " +
                                     std::to_string(end.limitMs) +
                                     " ms (its own work between calls gets ten times --timeout, "
                                     "at least 30000 ms): did the call leave the process broken?";
        } else if (end.kind == ChildEnd::kFaulted) {
            report.fault = where + end.what;
        } else {
            report.fault = where + (end.inCall ? end.call + frame + " " : "the plug-in ") +
                           "ended the process, with exit code " + ExitCodeName(end.exitCode) +
                           ", as ExitProcess does: it would end the simulator";
        }
    }

    std::string path_;
    Chosen chosen_;
    std::uint32_t timeoutMs_;
};

}  // namespace

// ---- The plug-in host this build makes ----

std::unique_ptr<PluginHost> MakePluginHost(const PluginRequest& request, std::string& error) {
    const Chosen chosen = !request.pluginPath.empty()       ? Chosen::kNamed
                          : !request.recordedPlugin.empty() ? Chosen::kRecorded
                                                            : Chosen::kDefault;
    const std::string path = chosen == Chosen::kNamed      ? request.pluginPath
                             : chosen == Chosen::kRecorded ? request.recordedPlugin
                                                           : DefaultPlugin();
    if (chosen == Chosen::kRecorded &&
        GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "the recording's plug-in " + path +
                " is not on this machine: name it, or another build of it, with --plugin";
        return nullptr;
    }
    if (!PluginMachineFits(path, request.argc, request.argv, error)) return nullptr;
    // A DLL that cannot be used at all is said before anything runs; loading it here, outside
    // any supervision, would let its DllMain take the tool down, so only the file is read.
    if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = path + ": cannot load the plug-in: " + WindowsErrorText(GetLastError(), path);
        return nullptr;
    }
    return std::make_unique<SupervisedHost>(path, chosen, request.timeoutMs);
}

}  // namespace atshost
