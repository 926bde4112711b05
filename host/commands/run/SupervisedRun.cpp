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

#include "host/commands/run/RunCommand.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/Paths.h"
#include "host/platform/Progress.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"

#include "host/platform/WideText.h"
#include "host/win32/ChildSide.h"
#include "host/win32/GuardedPlugin.h"
#include "host/win32/Supervisor.h"

namespace atshost {

namespace {

std::string DefaultPlugin() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::string exe = Utf8(std::wstring(path, n));
    const std::size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
           "Halvern_ats.dll";
}

std::string Describe(const std::string& path, bool chosen) {
    return FullPath(path) +
           (chosen ? "" : " (the default beside atshost.exe; --plugin names another)");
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
        report.error = error;
        ChildSide::Send(Serialized(report));
        return;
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
    ChildSide::Send(Serialized(report));
}

}  // namespace

int RunChild(int argc, char** argv) {
    // Ctrl+C reaches the whole console: the child stops the run itself and reports it.
    CatchInterrupts();
    static ChildJob job;
    std::vector<std::string> args(argv + 5, argv + argc);
    if (args.size() < 8) return kExitUnusable;
    job.pluginPath = args[0];
    job.options.markUnwritten = args[2] == "1";
    job.options.host = args[3].empty() ? nullptr : FindHostProfile(args[3]);
    job.files.traceScratch = args[4];
    job.files.chart = args[5];
    job.files.page = args[6];
    job.files.caseLog = args[7];
    std::vector<std::string> errors;
    if (!ReadScenario(args[1], job.scenario, errors)) {
        // Checked by the parent a moment ago: the file changed since.
        RunReport report;
        report.error = errors.empty() ? args[1] + ": cannot read" : errors.front();
        ChildSide::Send(Serialized(report));
        ChildSide::Finish();
    }
    ChildSide::RunJob(RunChildJob, &job);
}

namespace {

// ---- The supervised host ----

class SupervisedHost final : public PluginHost {
  public:
    SupervisedHost(std::string path, bool chosen, std::uint32_t timeoutMs)
        : path_(std::move(path)), chosen_(chosen), timeoutMs_(timeoutMs) {}

    std::string Describe() const override { return atshost::Describe(path_, chosen_); }

    void Play(const Scenario& scenario, const RunOptions& options, const OutputFiles& files,
              RunReport& report) override {
        report = RunReport{};
        Supervisor supervisor(timeoutMs_);
        const std::vector<std::string> args = {
            path_,
            scenario.fileName,
            options.markUnwritten ? "1" : "0",
            options.host ? std::string(options.host->name) : std::string(),
            files.traceScratch,
            files.chart,
            files.page,
            files.caseLog,
        };
        std::string error;
        if (!supervisor.Start("run", args, error)) {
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
            report.fault = where + end.call + frame + " did not return within " + limit;
        } else if (end.kind == ChildEnd::kFaulted) {
            report.fault = where + end.what;
        } else {
            report.fault = where + (end.inCall ? end.call + frame + " " : "the plug-in ") +
                           "ended the process, with exit code " + ExitCodeName(end.exitCode) +
                           ", as ExitProcess does: it would end the simulator";
        }
    }

  private:
    std::string path_;
    bool chosen_;
    std::uint32_t timeoutMs_;
};

}  // namespace

// ---- The plug-in host this build makes ----

std::unique_ptr<PluginHost> MakePluginHost(const PluginRequest& request, std::string& error) {
    const bool chosen = !request.pluginPath.empty();
    const std::string path = chosen ? request.pluginPath : DefaultPlugin();
    if (!PluginMachineFits(path, request.argc, request.argv, error)) return nullptr;
    // A DLL that cannot be used at all is said before anything runs; loading it here, outside
    // any supervision, would let its DllMain take the tool down, so only the file is read.
    if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = path + ": cannot load the plug-in: " + WindowsErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<SupervisedHost>(path, chosen, request.timeoutMs);
}

}  // namespace atshost
