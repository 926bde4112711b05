/*
 * Builds an observer for each output whose file name is set, adds the sound counter, and hands
 * them with the caller's own observers to PlayScenario, which plays the run. The observers made
 * here belong to this function and last until that call returns. Where a recorder's ok() is tested
 * and fails, its message goes into the report and nothing is played.
 */
#include "host/outputs/RunOutputs.h"

#include <memory>
#include <vector>

#include "host/outputs/CaseLog.h"
#include "host/outputs/Chart.h"
#include "host/outputs/HtmlPage.h"
#include "host/outputs/SlotUse.h"
#include "host/outputs/SoundCounts.h"
#include "host/outputs/TraceRecorder.h"

namespace atshost {

bool PlayWithOutputs(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                     const OutputFiles& files, RunReport& report,
                     std::span<RunObserver* const> more) {
    // Starts from an empty report, so nothing of an earlier run stays in it when an output fails
    // below.
    report = RunReport{};
    // Only a chosen host's sound actions go into the trace and the page.
    const HostProfile* chosen = ChosenHost(scenario, options.host);
    std::vector<std::unique_ptr<RunObserver>> outputs;
    if (!files.traceScratch.empty()) {
        auto trace = std::make_unique<TraceRecorder>(files.traceScratch, chosen != nullptr);
        // The comma expression stores the message and then yields false; outputs made so far are
        // destroyed on the way out.
        if (!trace->ok()) return (report.error = trace->error(), false);
        outputs.push_back(std::move(trace));
    }
    if (!files.caseLog.empty()) {
        auto cases = std::make_unique<CaseLog>(files.caseLog, scenario.fileName,
                                               scenario.recording.has_value());
        if (!cases->ok()) return (report.error = cases->error(), false);
        outputs.push_back(std::move(cases));
    }
    if (!files.chart.empty()) {
        outputs.push_back(
            std::make_unique<ChartRecorder>(scenario, options.markUnwritten, files.chart));
    }
    if (!files.page.empty()) {
        auto page =
            std::make_unique<HtmlRecorder>(scenario, options.markUnwritten, chosen, files.page);
        if (!page->ok()) return (report.error = page->error(), false);
        outputs.push_back(std::move(page));
    }
    if (!files.slotUse.empty()) outputs.push_back(std::make_unique<SlotUseRecorder>(files.slotUse));
    outputs.push_back(std::make_unique<SoundCounter>(options.markUnwritten));

    std::vector<RunObserver*> observers;
    // Plain pointers are enough, as the vector that owns the observers outlives the call below.
    for (const std::unique_ptr<RunObserver>& output : outputs) observers.push_back(output.get());
    observers.insert(observers.end(), more.begin(), more.end());
    return PlayScenario(scenario, plugin, options, observers, report);
}

}  // namespace atshost
