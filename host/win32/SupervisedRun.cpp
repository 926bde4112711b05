// Sections: the report as it crosses the pipe; the guarded plug-in (the child's calls); the
// child; the supervised host (the parent); the plug-in host this build makes.
#include "host/win32/SupervisedRun.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ExitStatus.h"
#include "host/Files.h"
#include "host/RunCommand.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"

#include "host/win32/CallProbe.h"
#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"
#include "host/win32/GuardedCall.h"
#include "host/win32/Supervisor.h"

namespace atshost {

namespace {

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

std::string DefaultPlugin() {
    char path[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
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
    // A line break ends a record in the report, so one inside a text must not cross as it is.
    // Backslashes are doubled too, or a path such as C:\new would come back with a line break in
    // it.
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
            // An escaped character other than n stands for itself, and a lone backslash at the
            // very end is kept.
            out += text[++i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// Frames, simulated milliseconds, held and failed, in the order ReadProgress scans them: 1024
// frames, 17000 ms, 12 held and 1 failed give "P1024 17000 12 1".
std::string Progress(const RunReport& r) {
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
    // Skips the tag letter. The report changes only if all four numbers parse, so a malformed
    // message leaves the earlier counts in place.
    if (std::sscanf(m.c_str() + 1, "%llu %lld %llu %llu", &frames, &ms, &held, &failed) == 4) {
        r.frames = frames;
        r.simulatedMs = ms;
        r.held = held;
        r.failed = failed;
    }
}

std::string Serialized(const RunReport& r) {
    // The counts must be the first line, without a key: Deserialize takes them from there before
    // it looks at any keys. Progress supplies them, with its P swapped for R.
    std::string out = "R" + Progress(r).substr(1) + "\n";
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
    return out;
}

// Reads what Serialized wrote, so a key added there needs a line here as well; unknown keys are
// ignored. Sounds are appended without clearing, which relies on Play having reset the report.
void Deserialize(const std::string& m, RunReport& r) {
    const std::size_t firstBreak = m.find('\n');
    ReadProgress("P" + m.substr(1, firstBreak - 1), r);
    // The final report carries the full list again, so the failures already collected from F
    // messages are dropped, or they would appear twice.
    r.failures.clear();
    std::size_t at = firstBreak + 1;
    while (at < m.size()) {
        std::size_t end = m.find('\n', at);
        if (end == std::string::npos) end = m.size();
        const std::string line = m.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A key with nothing after it gives an empty value, which is how an empty fault or error
        // arrives.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "completed") r.completed = value == "1";
        if (key == "interrupted") r.interrupted = value == "1";
        if (key == "fault") r.fault = Unescaped(value);
        if (key == "error") r.error = Unescaped(value);
        if (key == "host") r.hostSummary = Unescaped(value);
        if (key == "failure") r.failures.push_back(Unescaped(value));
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

// ---- The guarded plug-in ----

// One of the host's arrays, its last element just below an inaccessible page, so that a write
// past element 255 faults where it happens.
struct GuardedArray {
    std::int32_t* data = nullptr;

    GuardedArray() {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        auto* base = static_cast<BYTE*>(
            VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old);
        data = reinterpret_cast<std::int32_t*>(base + si.dwPageSize -
                                               ats::kHostArraySize * sizeof(std::int32_t));
        page_ = si.dwPageSize;
    }

    // The element an address falls on, if it lies in the guard page past the end.
    bool PastEnd(std::uintptr_t address, long& slot) const {
        const auto start = reinterpret_cast<std::uintptr_t>(data);
        const std::uintptr_t end = start + ats::kHostArraySize * sizeof(std::int32_t);
        if (address < end || address >= end + page_) return false;
        slot = static_cast<long>((address - start) / sizeof(std::int32_t));
        return true;
    }

  private:
    DWORD page_ = 0;
};

// The loaded DLL, every call made through the probe and guarded: a fault or a wrong number of
// stack bytes removed throws PluginFault naming the call. The host's arrays are copied into and
// out of guarded ones around each Elapse.
class GuardedPlugin final : public Plugin {
  public:
    explicit GuardedPlugin(std::string path) : path_(std::move(path)) {}
    ~GuardedPlugin() override = default;  // the child ends without unloading anything

    bool Open(std::string& error) {
        module_ = LoadPluginModule(path_, error);  // timed by the supervisor as a call
        if (module_ == nullptr) return false;
        std::string missing;
        for (int i = 0; i < kExportCount; ++i) {
            fn_[i] = reinterpret_cast<const void*>(
                GetProcAddress(static_cast<HMODULE>(module_), kExportNames[i]));
            if (fn_[i] == nullptr)
                missing += std::string(missing.empty() ? "" : ", ") + kExportNames[i];
        }
        if (!missing.empty()) return (error = path_ + ": missing exports: " + missing, false);
        return true;
    }

    // Where the run is, copied into the status block before each call for the parent to name
    // should the call never return.
    void Follow(const RunPosition* position) { position_ = position; }

    void Load() override { Call(kLoad, nullptr, "Load()"); }
    void Dispose() override { Call(kDispose, nullptr, "Dispose()"); }
    std::int32_t GetPluginVersion() override {
        return static_cast<std::int32_t>(Call(kGetPluginVersion, nullptr, "GetPluginVersion()"));
    }
    void SetVehicleSpec(const ats::VehicleSpec& spec) override {
        Call(kSetVehicleSpec, &spec,
             "SetVehicleSpec(" + std::to_string(spec.brakeNotches) + ", ...)");
    }
    void Initialize(std::int32_t v) override { Int(kInitialize, "Initialize", v); }
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override {
        // A host that hands over other arrays (a bridge's fresh ones) is followed: the plug-in
        // then sees other addresses too, and a pointer it kept goes stale as it would there.
        if (panel != lastPanel_ || sound != lastSound_) {
            lastPanel_ = panel;
            lastSound_ = sound;
            current_ ^= 1;
        }
        const GuardedArray& p = panel_[current_];
        const GuardedArray& q = sound_[current_];
        std::memcpy(p.data, panel, sizeof(std::int32_t) * ats::kHostArraySize);
        std::memcpy(q.data, sound, sizeof(std::int32_t) * ats::kHostArraySize);
        ats::HandleCommand result{};
        const ElapseArguments args{&result, vehicle, p.data, q.data};
        if (position_)
            ChildSide::SetPosition(position_->line, static_cast<std::int32_t>(position_->frame));
        // Named in full only when something went wrong: a frame must stay cheap.
        const CallOutcome o = GuardedCall(fn_[kElapse], &args, kExportArgBytes[kElapse], "Elapse");
        if (o.faulted || !KeptStack(o, kExportArgBytes[kElapse])) {
            char call[96];
            std::snprintf(call, sizeof call, "Elapse(time=%ld, speed=%g)",
                          static_cast<long>(vehicle.time), static_cast<double>(vehicle.speed));
            Throw(kElapse, call, o);
        }
        std::memcpy(panel, p.data, sizeof(std::int32_t) * ats::kHostArraySize);
        std::memcpy(sound, q.data, sizeof(std::int32_t) * ats::kHostArraySize);
        return result;
    }
    void SetPower(std::int32_t v) override { Int(kSetPower, "SetPower", v); }
    void SetBrake(std::int32_t v) override { Int(kSetBrake, "SetBrake", v); }
    void SetReverser(std::int32_t v) override { Int(kSetReverser, "SetReverser", v); }
    void KeyDown(std::int32_t v) override { Int(kKeyDown, "KeyDown", v); }
    void KeyUp(std::int32_t v) override { Int(kKeyUp, "KeyUp", v); }
    void HornBlow(std::int32_t v) override { Int(kHornBlow, "HornBlow", v); }
    void DoorOpen() override { Call(kDoorOpen, nullptr, "DoorOpen()"); }
    void DoorClose() override { Call(kDoorClose, nullptr, "DoorClose()"); }
    void SetSignal(std::int32_t v) override { Int(kSetSignal, "SetSignal", v); }
    void SetBeaconData(const ats::BeaconData& b) override {
        Call(kSetBeaconData, &b, "SetBeaconData(...)");
    }
    void Reload() override {
        ChildSide::BeginCall("FreeLibrary (DllMain detach)");
        FreeLibrary(static_cast<HMODULE>(module_));
        ChildSide::EndCall();
        std::string error;
        if (!Open(error)) throw PluginFault{"reload failed: " + error};
    }

  private:
    void Int(int index, const char* name, std::int32_t v) {
        Call(index, &v, std::string(name) + "(" + std::to_string(v) + ")");
    }

    std::uint32_t Call(int index, const void* args, const std::string& call) {
        if (position_) ChildSide::SetPosition(position_->line, kNoIndex);
        const CallOutcome o = GuardedCall(fn_[index], args, kExportArgBytes[index], call);
        if (o.faulted || !KeptStack(o, kExportArgBytes[index])) Throw(index, call, o);
        return o.r.eax;
    }

    [[noreturn]] void Throw(int index, const std::string& call, const CallOutcome& o) const {
        if (!o.faulted) {
            throw PluginFault{call + " faulted: " + StackMistake(o, kExportArgBytes[index])};
        }
        std::string what = DescribeFault(o.fault);
        long slot = 0;
        const char* verb = o.fault.write ? "writing" : "reading";
        if (panel_[0].PastEnd(o.fault.dataAddress, slot) ||
            panel_[1].PastEnd(o.fault.dataAddress, slot)) {
            what += std::string(": ") + verb + " panel[" + std::to_string(slot) +
                    "], past the end of the host's " + std::to_string(ats::kHostArraySize) +
                    "-element panel array";
        } else if (sound_[0].PastEnd(o.fault.dataAddress, slot) ||
                   sound_[1].PastEnd(o.fault.dataAddress, slot)) {
            what += std::string(": ") + verb + " sound[" + std::to_string(slot) +
                    "], past the end of the host's " + std::to_string(ats::kHostArraySize) +
                    "-element sound array";
        }
        throw PluginFault{call + " faulted: " + what};
    }

    std::string path_;
    void* module_ = nullptr;
    const void* fn_[kExportCount] = {};
    GuardedArray panel_[2], sound_[2];  // two pairs, to follow a host that changes arrays
    int current_ = 0;
    const std::int32_t* lastPanel_ = nullptr;
    const std::int32_t* lastSound_ = nullptr;
    const RunPosition* position_ = nullptr;
};

// ---- The child ----

struct ChildJob {
    // What RunJob passes to RunChildJob through its untyped context pointer.
    std::string pluginPath;
    Scenario scenario;
    RunOptions options;
};

// Sends the listed failures as they happen and the counts now and then, so that a run the
// parent has to end still reports how far it came.
class ProgressSender final : public RunObserver {
  public:
    // The report is the one PlayScenario is filling, so each message sent shows its state at that
    // moment.
    explicit ProgressSender(const RunReport& report) : report_(report) {}
    void Checked(const Statement&, const Expectation&, const std::string& failure) override {
        // Relies on the failure already being the last one in the report when the observer is
        // called. The limit matches the one Play applies on the receiving side.
        if (!failure.empty() && sent_ < kMaxListedFailures) {
            ++sent_;
            ChildSide::Send("F" + report_.failures.back());
        }
        Tick();
    }
    void Frame(const FrameView& f) override {
        // Looks at the clock only on every 1024th frame (0, 1024, 2048 and so on), to keep the
        // cost per frame low.
        if ((f.index & 0x3FF) == 0) Tick();
    }

  private:
    void Tick() {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps around to zero.
        if (now - last_ < kEveryMs) return;
        last_ = now;
        ChildSide::Send(Progress(report_));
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
    if (!plugin.Open(error)) {
        report.error = error;
        ChildSide::Send(Serialized(report));
        return;
    }
    ProgressSender progress(report);
    RunPosition position;
    job.options.observer = &progress;
    job.options.position = &position;
    plugin.Follow(&position);
    PlayScenario(job.scenario, plugin, job.options, report);
    ChildSide::Send(Serialized(report));
}

}  // namespace

int RunChild(int argc, char** argv) {
    // Ctrl+C reaches the whole console: the child stops the run itself and reports it.
    CatchInterrupts();
    static ChildJob job;
    // The program, the child command, the job name and the two handle values come first; the
    // arguments from Play start at index 5.
    std::vector<std::string> args(argv + 5, argv + argc);
    if (args.size() < 8) return kExitUnusable;
    // The indexes follow the order of the list in SupervisedHost::Play, so change both together.
    job.pluginPath = args[0];
    job.options.markUnwritten = args[2] == "1";
    job.options.host = args[3].empty() ? nullptr : FindHostProfile(args[3]);
    job.options.traceScratchPath = args[4];
    job.options.chartPath = args[5];
    job.options.htmlPath = args[6];
    job.options.caseLogPath = args[7];
    std::vector<std::string> errors;
    // Only the scenario's file name crosses to the child, which therefore parses the file again.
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

// The child's progress as the parent shows it on a terminal, after a second of running.
class ShownProgress {
  public:
    ShownProgress(bool enabled, std::uint64_t total) : enabled_(enabled), total_(total) {}
    ~ShownProgress() {
        // Blanks out the progress line so that later output starts on a clean one, but only if
        // something was shown.
        if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    }
    void Show(std::uint64_t frames) {
        if (!enabled_ || GetTickCount() - start_ < kAfterMs) return;
        shown_ = true;
        std::fprintf(stderr, "\ratshost: playing frame %llu of %llu (%d%%)  ",
                     static_cast<unsigned long long>(frames),
                     static_cast<unsigned long long>(total_),
                     total_ ? static_cast<int>(frames * 100 / total_) : 100);
        // The text ends without a line break, so it is flushed explicitly.
        std::fflush(stderr);
    }

  private:
    static constexpr DWORD kAfterMs = 1000;
    bool enabled_;
    std::uint64_t total_;
    bool shown_ = false;
    DWORD start_ = GetTickCount();
};

// Plays each scenario in a fresh child process and builds the report from its messages. When the
// child ends without a final report, the fault text comes from what the supervisor last knew of
// it.
class SupervisedHost final : public PluginHost {
  public:
    SupervisedHost(std::string path, bool chosen, std::uint32_t timeoutMs)
        : path_(std::move(path)), chosen_(chosen), timeoutMs_(timeoutMs) {}

    // The qualified name is needed: inside the class, this member hides the free function with two
    // parameters.
    std::string Describe() const override { return atshost::Describe(path_, chosen_); }

    void Play(const Scenario& scenario, const RunOptions& options, RunReport& report) override {
        report = RunReport{};
        // Its destructor kills a child that is still running and closes the handles, whichever way
        // Play is left.
        Supervisor supervisor(timeoutMs_);
        const std::vector<std::string> args = {
            path_,
            scenario.fileName,
            options.markUnwritten ? "1" : "0",
            options.host ? std::string(options.host->name) : std::string(),
            options.traceScratchPath,
            options.chartPath,
            options.htmlPath,
            options.caseLogPath,
        };
        std::string error;
        if (!supervisor.Start("run", args, error)) {
            report.error = error;
            return;
        }
        std::string message;
        ChildEnd end;
        bool reported = false;
        ShownProgress shown(options.showProgress, scenario.frameCount);
        // Next hands over one message at a time and returns false once the child is over, with end
        // filled in.
        while (supervisor.Next(message, end)) {
            if (message.empty()) continue;
            if (message[0] == 'P') {
                ReadProgress(message, report);
                shown.Show(report.frames);
            }
            // The text is taken unescaped, since a failure sent on its own fills the whole message
            // and needs no line structure.
            if (message[0] == 'F' && report.failures.size() < kMaxListedFailures) {
                report.failures.push_back(message.substr(1));
            }
            if (message[0] == 'R') {
                Deserialize(message, report);
                reported = true;
            }
        }
        // Both are required: a clean end without a report says nothing of the run, and a child can
        // still fail after sending one.
        if (end.kind == ChildEnd::kFinished && reported) return;
        // The child did not get to say how the run went: the supervisor says where it stopped.
        report.completed = false;
        // Before the first statement the plug-in is being loaded, on no line of the scenario.
        const std::string where = scenario.fileName + (end.line == kNoIndex || end.line == 0
                                                           ? std::string(": ")
                                                           : ":" + std::to_string(end.line) + ": ");
        const std::string frame =
            end.frame == kNoIndex ? std::string() : " (frame " + std::to_string(end.frame) + ")";
        // Tested before the kind of end, because Ctrl+C may also have stopped the child, and that
        // must not be blamed on the plug-in.
        if (Interrupted()) {
            report.interrupted = true;
        } else if (end.kind == ChildEnd::kHung) {
            // The loader's calls, DllMain's included, are given longer than --timeout.
            std::string limit = std::to_string(end.limitMs) + " ms";
            // Names the limit that ran out. With a timeout of 2000 ms, a call stopped at 2000 gets
            // the --timeout note, while the 30000 ms allowed between calls matches neither that
            // nor, as a rule, the loader's limit, and stands alone.
            if (end.limitMs == timeoutMs_) {
                limit += " (--timeout sets the limit)";
            } else if (end.limitMs == timeoutMs_ * kLoaderFactor) {
                limit +=
                    " (the loader's limit: " + std::to_string(kLoaderFactor) + " times --timeout)";
            }
            report.fault = where + end.call + frame + " did not return within " + limit;
        } else if (end.kind == ChildEnd::kFaulted) {
            // The supervisor's text already names the call, so neither the call nor the frame is
            // added.
            report.fault = where + end.what;
        } else {
            // Outside a call there is none to blame, so the sentence speaks of the plug-in as a
            // whole.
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
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = path + ": cannot load the plug-in: " + WindowsErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<SupervisedHost>(path, chosen, request.timeoutMs);
}

}  // namespace atshost
