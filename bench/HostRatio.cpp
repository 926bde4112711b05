// How much the stand-in host adds to the plug-in's own work, measured in one run on one scenario:
// a plain replay against a bare loop that makes the same calls with the same arrays, and a
// replay that writes the CSV trace against the plain one and against a cp of the trace it wrote.
// Built natively (the logic linked in) and for Windows (the DLL loaded), so that bench.sh can
// give both under Wine too. Under Wine the replays play the DLL guarded, as the child of
// atshost.exe run does, in this process; the bare loop calls the exports of a copy of the DLL
// directly (a module of its own, so that each of the two loads really reloads).
//
// The variants are timed in turn, kRounds times, and each keeps its fastest time, by the clock
// and by the process's CPU time (every thread's): on a shared machine the slower rounds measure
// the neighbours, and the CPU time of a run that waits for none of them hardly moves with their
// load. Each is a function of its own, so that callgrind can count one alone (--toggle-collect);
// --bare-once plays the bare loop once and prints nothing, for callgrind to count the whole
// process.
//
// Usage: host_ratio [--bare-once] SCENARIO SCRATCH_DIR [PLUGIN.dll]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "abi/HostRecords.h"
#include "host/hosts/HostProfile.h"
#include "host/outputs/CsvTrace.h"
#include "host/outputs/RunOutputs.h"
#include "host/run/Run.h"
#include "host/run/StatementCalls.h"
#include "host/scenario/Scenario.h"

#ifdef _WIN32
#include <windows.h>

#include "host/win32/GuardedPlugin.h"
#include "host/win32/LoadedPlugin.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "host/linked/LinkedPlugin.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

// Seconds of CPU time the whole process has taken so far, every thread's.
double ProcessSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr double kTicksPerSecond = 1e7;  // FILETIME counts 100 ns
    return static_cast<double>(ticks(kernel) + ticks(user)) / kTicksPerSecond;
#else
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

// The time one variant took, by the clock and in CPU time.
struct Times {
    double wall = 1e300, cpu = 1e300;
    void KeepFaster(const Times& t) {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

class Stopwatch {
  public:
    Times Read() const {
        return {std::chrono::duration<double>(Clock::now() - wall_).count(),
                ProcessSeconds() - cpu_};
    }

  private:
    Clock::time_point wall_ = Clock::now();
    double cpu_ = ProcessSeconds();
};

// Keeps the bare loop's answers alive, so that the compiler cannot drop the calls.
volatile std::int32_t answerSink;

// The plug-in's calls alone: the scenario's calls and one Elapse per frame with its time and
// speed, the two arrays kept across frames as the host keeps them. No host does less to give the
// plug-in the same inputs; the statements are read beforehand, as the replay reads its few.
[[gnu::noinline]] Times BareLoop(atshost::Plugin& plugin,
                                 const std::vector<atshost::Statement>& statements) {
    static std::int32_t panel[ats::kHostArraySize];
    static std::int32_t sound[ats::kHostArraySize];
    std::fill(std::begin(panel), std::end(panel), 0);
    std::fill(std::begin(sound), std::end(sound), 0);
    const atshost::HostProfile& host = atshost::DefaultHostProfile();
    plugin.Reload();
    const Stopwatch watch;
    std::int32_t answers = 0;
    float speed = 0.0f;
    for (const atshost::Statement& s : statements) {
        const std::uint64_t frames = atshost::FramesIn(s);
        if (frames == 0) {
            const std::optional<std::int32_t> version = atshost::SendCalls(plugin, host, s);
            if (version) answerSink = *version;
            continue;
        }
        for (std::uint64_t k = 0; k < frames; ++k) {
            speed = atshost::FrameSpeed(s, k, speed);
            ats::VehicleState v{};
            v.speed = speed;
            v.time = atshost::FrameTime(s, k);
            answers += plugin.Elapse(v, panel, sound).brake;
        }
    }
    const Times times = watch.Read();
    answerSink = answers;
    return times;
}

// Leaves the trace at csv, for the cp to copy.
Times Replay(atshost::Plugin& plugin, const atshost::Scenario& scenario, const std::string& scratch,
             const std::string& csv) {
    plugin.Reload();
    atshost::RunOptions options;
    atshost::OutputFiles files;
    files.traceScratch = scratch;
#ifdef _WIN32
    if (auto* guarded = dynamic_cast<atshost::GuardedPlugin*>(&plugin)) {
        options.panel = guarded->panel();
        options.sound = guarded->sound();
    }
#endif
    atshost::RunReport report;
    const Stopwatch watch;
    atshost::PlayWithOutputs(scenario, plugin, options, files, report);
    std::string error;
    if (!csv.empty() && !atshost::WriteTrace(scratch, csv, false, false, error)) {
        std::fprintf(stderr, "host_ratio: %s\n", error.c_str());
    }
    const Times times = watch.Read();
    std::remove(scratch.c_str());
    return times;
}

[[gnu::noinline]] Times PlainReplay(atshost::Plugin& plugin, const atshost::Scenario& scenario) {
    return Replay(plugin, scenario, "", "");
}

[[gnu::noinline]] Times TracedReplay(atshost::Plugin& plugin, const atshost::Scenario& scenario,
                                     const std::string& csv) {
    return Replay(plugin, scenario, csv + ".frames", csv);
}

// The wall time of a cp of the trace to a new file beside it: the kernel's copying of the same
// bytes into fresh pages of the file cache, which is most of what writing the trace costs. Not
// under Wine, where no cp is at hand: a negative time.
double CopySeconds(const std::string& csv) {
#ifdef _WIN32
    (void)csv;
    return -1;
#else
    const std::string copy = csv + ".copy";
    const char* argv[] = {"cp", csv.c_str(), copy.c_str(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    int status = 1;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char* const*>(argv), environ) ==
        0) {
        waitpid(child, &status, 0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::remove(copy.c_str());
    return status == 0 ? seconds : -1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const bool bareOnce = argc > 1 && std::string(argv[1]) == "--bare-once";
    if (bareOnce) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: host_ratio [--bare-once] SCENARIO SCRATCH_DIR [PLUGIN.dll]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    atshost::Scenario scenario;
    std::vector<std::string> errors;
    if (!in || !atshost::ParseScenario(text.str(), argv[1], scenario, errors)) {
        std::fprintf(stderr, "host_ratio: %s: %s\n", argv[1],
                     errors.empty() ? "cannot be read" : errors.front().c_str());
        return 2;
    }
#ifdef _WIN32
    if (argc != 4) {
        std::fprintf(stderr, "host_ratio: name the plug-in DLL\n");
        return 2;
    }
    std::string error;
    const std::string bareCopy = std::string(argv[2]) + "/bare-loop.dll";
    if (!CopyFileA(argv[3], bareCopy.c_str(), FALSE)) {
        std::fprintf(stderr, "host_ratio: cannot copy %s to %s\n", argv[3], bareCopy.c_str());
        return 2;
    }
    std::unique_ptr<atshost::Plugin> plugin = atshost::LoadedPlugin::Open(bareCopy, error);
    if (!plugin) {
        std::fprintf(stderr, "host_ratio: %s\n", error.c_str());
        return 2;
    }
    auto guarded = std::make_unique<atshost::GuardedPlugin>(argv[3]);
    if (!guarded->Open(error)) {
        std::fprintf(stderr, "host_ratio: %s\n", error.c_str());
        return 2;
    }
    atshost::Plugin& replayed = *guarded;
#else
    std::unique_ptr<atshost::Plugin> plugin = std::make_unique<atshost::LinkedPlugin>();
    atshost::Plugin& replayed = *plugin;
#endif
    std::vector<atshost::Statement> statements;
    atshost::StatementStream stream(scenario);
    for (atshost::Statement s{}; stream.Next(s);) statements.push_back(s);
    if (bareOnce) {
        BareLoop(*plugin, statements);
        return 0;
    }
    const std::string csv = std::string(argv[2]) + "/ratio.csv";
    Times bare, plain, traced;
    double copy = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        bare.KeepFaster(BareLoop(*plugin, statements));
        plain.KeepFaster(PlainReplay(replayed, scenario));
        traced.KeepFaster(TracedReplay(replayed, scenario, csv));
        copy = std::min(copy, CopySeconds(csv));
        std::remove(csv.c_str());
    }
    std::printf("host plain/bare: %.2f\n", plain.cpu / bare.cpu);
    if (copy > 0) std::printf("host trace/cp: %.2f\n", (traced.wall - plain.wall) / copy);
    std::printf("host plain/bare, wall clock: %.2f\n", plain.wall / bare.wall);
    std::printf("host trace/plain, wall clock: %.2f\n", traced.wall / plain.wall);
    return 0;
}
