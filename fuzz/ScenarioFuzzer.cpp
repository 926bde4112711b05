// Any text given to the scenario reader ends in a scenario or in a "FILE:LINE:COLUMN: what" error,
// never in a crash, a hang or a sanitizer report. Small scenarios are also played.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/linked/LinkedPlugin.h"
#include "host/outputs/RunOutputs.h"
#include "host/outputs/Summary.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An include statement reads the file it names: the fuzzer keeps to the text it is given.
    if (text.find("include") != std::string::npos) return 0;
    atshost::Scenario scenario;
    std::vector<std::string> errors;
    if (!atshost::ParseScenario(text, "fuzz.scenario", scenario, errors)) {
        // Every error but a closing count of those not shown names its line and column.
        const std::string prefix = "fuzz.scenario:";
        for (const std::string& error : errors) {
            std::size_t i = prefix.size();
            auto number = [&] {
                const std::size_t from = i;
                while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i;
                return i > from;
            };
            const bool located = error.compare(0, prefix.size(), prefix) == 0 && number() &&
                                 error.compare(i++, 1, ":") == 0 && number() &&
                                 error.compare(i, 2, ": ") == 0 && error.size() > i + 2;
            if (!located &&
                !(&error == &errors.back() && (error.ends_with(" more errors not shown") ||
                                               error.ends_with(" more error not shown")))) {
                std::fprintf(stderr, "malformed error: %s\n", error.c_str());
                std::abort();
            }
        }
        if (errors.empty() || errors.size() > atshost::kMaxReportedErrors + 1u) std::abort();
        return 0;
    }
    if (scenario.frameCount <= 2000) {
        atshost::LinkedPlugin plugin;
        plugin.Reload();
        atshost::RunReport report;
        atshost::PlayWithOutputs(scenario, plugin, {}, {}, report);
        (void)atshost::Summarize(scenario, report);
    }
    return 0;
}
