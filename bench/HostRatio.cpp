// How much the stand-in host adds to the plug-in's own work, as two ratios measured in one run on
// one scenario: a plain replay against a bare loop that only calls Elapse with the same arrays as
// often, and a replay that writes the CSV trace against the plain one. Built natively (the logic
// linked in) and for Windows (the DLL loaded), so that bench.sh can give both under Wine too.
// Under Wine the replays play the DLL as the child of atshost.exe run does, every call guarded
// and the arrays guarded, in this process; the bare loop calls the exports of a copy of the DLL
// directly (a module of its own, so that each of the two loads really reloads).
//
// Usage: host_ratio SCENARIO SCRATCH_DIR [PLUGIN.dll]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/Run.h"
#include "host/Scenario.h"
#include "plugin/HostRecords.h"

#ifdef _WIN32
#include <windows.h>

#include "host/win32/GuardedPlugin.h"
#include "host/win32/LoadedPlugin.h"
#else
#include "host/LinkedPlugin.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The plug-in's calls alone: one Elapse per frame of the scenario, 16 ms apart, with the arrays
// kept across frames as the host keeps them.
double BareLoop(atshost::Plugin& plugin, std::uint64_t frames) {
    static std::int32_t panel[ats::kHostArraySize];
    static std::int32_t sound[ats::kHostArraySize];
    plugin.Reload();
    plugin.SetVehicleSpec({8, 5, 4, 7, 10});
    plugin.Initialize(ats::kStartServiceBrake);
    const Clock::time_point start = Clock::now();
    std::int32_t sum = 0;
    for (std::uint64_t i = 0; i < frames; ++i) {
        ats::VehicleState v{};
        v.speed = 100.0f;
        v.time = static_cast<std::int32_t>(i * 16);
        sum += plugin.Elapse(v, panel, sound).brake;
    }
    const double seconds = Seconds(start);
    return sum == 12345 ? seconds + 1e-9 : seconds;  // keeps the loop's results alive
}

double Replay(atshost::Plugin& plugin, const atshost::Scenario& scenario,
              const std::string& scratch, const std::string& csv) {
    plugin.Reload();
    atshost::RunOptions options;
    options.traceScratchPath = scratch;
#ifdef _WIN32
    if (auto* guarded = dynamic_cast<atshost::GuardedPlugin*>(&plugin)) {
        options.panel = guarded->panel();
        options.sound = guarded->sound();
    }
#endif
    atshost::RunReport report;
    const Clock::time_point start = Clock::now();
    atshost::PlayScenario(scenario, plugin, options, report);
    std::string error;
    if (!csv.empty() && !atshost::WriteTrace(scratch, csv, false, false, error)) {
        std::fprintf(stderr, "host_ratio: %s\n", error.c_str());
    }
    const double seconds = Seconds(start);
    std::remove(scratch.c_str());
    std::remove(csv.c_str());
    return seconds;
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
    const std::string dir = argv[2];
    const double bare = BareLoop(*plugin, scenario.frameCount);
    const double plain = Replay(replayed, scenario, "", "");
    const double traced = Replay(replayed, scenario, dir + "/ratio.frames", dir + "/ratio.csv");
    std::printf("host plain/bare: %.2f\nhost trace/plain: %.2f\n", plain / bare, traced / plain);
    return 0;
}
