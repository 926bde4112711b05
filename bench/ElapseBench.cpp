// Google Benchmark cases: Elapse in a steady drive and with every cab function busy, and the
// stand-in host replaying a long scenario.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/Drives.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/RunOutputs.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"
#include "state/LoadValues.h"

namespace {

void PlayDrive(benchmark::State& state, atsbench::Drive drive) {
    ats::RestoreLoadValues();
    atshost::LinkedPlugin plugin;
    atsbench::Host h;
    atsbench::StartDrive(plugin, drive);
    for (auto _ : state) {
        benchmark::DoNotOptimize(atsbench::PlayFrame(plugin, h, drive));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void ElapseSteadyDrive(benchmark::State& state) { PlayDrive(state, atsbench::Drive::kSteady); }
BENCHMARK(ElapseSteadyDrive);

void ElapseBusyCab(benchmark::State& state) { PlayDrive(state, atsbench::Drive::kBusy); }
BENCHMARK(ElapseBusyCab);

// One simulated hour at 60 frames a second, with every cab function switched on.
void ScenarioReplay(benchmark::State& state) {
    const std::string text =
        "load\nvehicle 8\nstart service\nkey press 7\nkey press 9\nkey down 10\ndoor close\n"
        "power 4\nframes 0 3600000 16 0 150\n";
    atshost::Scenario scenario;
    std::vector<std::string> errors;
    atshost::ParseScenario(text, "hour.scenario", scenario, errors);
    atshost::LinkedPlugin plugin;
    for (auto _ : state) {
        plugin.Reload();
        atshost::RunReport report;
        atshost::PlayWithOutputs(scenario, plugin, {}, {}, report);
        benchmark::DoNotOptimize(report.frames);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scenario.frameCount));
}
BENCHMARK(ScenarioReplay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
