// Plays a scenario on a plug-in as the simulator would: the host's panel and sound arrays of 256
// elements each, kept across frames (zero at the start), one Elapse per frame, the other calls in
// the scenario's order. Records what the plug-in answers and checks the expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/Plugin.h"
#include "host/Scenario.h"

namespace atshost {

inline constexpr int kHostSlots = ats::kHostArraySize;
// With markUnwritten, both arrays hold this before every frame; a slot still holding it after the
// frame counts as not written by the plug-in.
inline constexpr std::int32_t kUnwrittenMarker = 0x5EEDF00D;

struct RunOptions {
    bool markUnwritten = false;
    std::string tracePath;  // CSV, written whole or not at all; empty for none
    std::string chartPath;  // SVG, likewise
    bool showProgress = false;
};

struct SoundCounts {
    std::uint64_t stop = 0, loop = 0, once = 0, other = 0;  // frames holding each command
};

struct RunReport {
    std::uint64_t frames = 0;
    std::int64_t simulatedMs = 0;  // the clock's forward movement over all frames
    int held = 0;
    std::vector<std::string> failures;                // "FILE:LINE: expected sound[9]=1, got 2"
    std::vector<std::pair<int, SoundCounts>> sounds;  // per sound slot the plug-in changed
    std::string outputError;                          // a trace or chart that could not be written
};

// Plays the whole scenario; returns false only when an output file could not be written.
bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                  RunReport& report);

// The summary a person reads after a run.
std::string Summarize(const Scenario& scenario, const RunReport& report);

}  // namespace atshost
