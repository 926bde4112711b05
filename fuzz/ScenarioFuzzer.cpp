// Any text given to the scenario reader ends in a scenario or in a "FILE:LINE: what" error,
// never in a crash, a hang or a sanitizer report. Small scenarios are also played.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/LinkedPlugin.h"
#include "host/Run.h"
#include "host/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    atshost::Scenario scenario;
    std::string error;
    if (!atshost::ParseScenario(text, "fuzz.scenario", scenario, error)) {
        const std::string prefix = "fuzz.scenario:";
        std::size_t i = prefix.size();
        bool digits = false;
        while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i, digits = true;
        if (error.compare(0, prefix.size(), prefix) != 0 || !digits ||
            error.compare(i, 2, ": ") != 0 || error.size() <= i + 2) {
            std::fprintf(stderr, "malformed error: %s\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    if (scenario.frameCount <= 2000) {
        atshost::LinkedPlugin plugin;
        plugin.Reload();
        atshost::RunReport report;
        atshost::PlayScenario(scenario, plugin, {}, report);
        (void)atshost::Summarize(scenario, report);
    }
    return 0;
}
