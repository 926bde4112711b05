// How much the stand-in host adds to the plug-in's own work, as two ratios measured in one run on
// one scenario: a plain replay against a bare loop that makes the same calls with the same
// arrays, and a replay that writes the CSV trace against the plain one. Built natively (the logic
// linked in) and for Windows (the DLL loaded), so that bench.sh can give both under Wine too.
// Under Wine the replays play the DLL as the child of atshost.exe run does, every call guarded
// and the arrays guarded, in this process; the bare loop calls the exports of a copy of the DLL
// directly (a module of its own, so that each of the two loads really reloads).
//
// The three are timed in turn, kRounds times, and each keeps its fastest time: on a shared
// machine the slower rounds measure the neighbours. Each is a function of its own, so that
// callgrind can count one alone (--toggle-collect).
//
// Usage: host_ratio SCENARIO SCRATCH_DIR [PLUGIN.dll]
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
#include "host/linked/LinkedPlugin.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Keeps the bare loop's answers alive, so that the compiler cannot drop the calls.
volatile std::int32_t answerSink;

// The plug-in's calls alone: the scenario's calls and one Elapse per frame with its time and
// speed, the two arrays kept across frames as the host keeps them. No host does less to give the
// plug-in the same inputs; the statements are read beforehand, as the replay reads its few.
[[gnu::noinline]] double BareLoop(atshost::Plugin& plugin,
                                  const std::vector<atshost::Statement>& statements) {
    static std::int32_t panel[ats::kHostArraySize];
    static std::int32_t sound[ats::kHostArraySize];
    std::fill(std::begin(panel), std::end(panel), 0);
    std::fill(std::begin(sound), std::end(sound), 0);
    const atshost::HostProfile& host = atshost::DefaultHostProfile();
    plugin.Reload();
    const Clock::time_point start = Clock::now();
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
    const double seconds = Seconds(start);
    answerSink = answers;
    return seconds;
}

double Replay(atshost::Plugin& plugin, const atshost::Scenario& scenario,
              const std::string& scratch, const std::string& csv) {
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
    const Clock::time_point start = Clock::now();
    atshost::PlayWithOutputs(scenario, plugin, options, files, report);
    std::string error;
    if (!csv.empty() && !atshost::WriteTrace(scratch, csv, false, false, error)) {
        std::fprintf(stderr, "host_ratio: %s\n", error.c_str());
    }
    const double seconds = Seconds(start);
    std::remove(scratch.c_str());
    std::remove(csv.c_str());
    return seconds;
}

[[gnu::noinline]] double PlainReplay(atshost::Plugin& plugin, const atshost::Scenario& scenario) {
    return Replay(plugin, scenario, "", "");
}

[[gnu::noinline]] double TracedReplay(atshost::Plugin& plugin, const atshost::Scenario& scenario,
                                      const std::string& dir) {
    return Replay(plugin, scenario, dir + "/ratio.frames", dir + "/ratio.csv");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: host_ratio SCENARIO SCRATCH_DIR [PLUGIN.dll]\n");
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
    const std::string dir = argv[2];
    double bare = 1e300, plain = 1e300, traced = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        bare = std::min(bare, BareLoop(*plugin, statements));
        plain = std::min(plain, PlainReplay(replayed, scenario));
        traced = std::min(traced, TracedReplay(replayed, scenario, dir));
    }
    std::printf("host plain/bare: %.2f\nhost trace/plain: %.2f\n", plain / bare, traced / plain);
    return 0;
}
