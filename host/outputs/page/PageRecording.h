// What the page records of a run as it plays, every series spooled: the clock, the speed and its
// buckets, the handles, each slot the plug-in changed and what the host did with each sound, the
// host's calls and the expectations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/outputs/page/PageSeries.h"
#include "host/outputs/page/Spool.h"
#include "host/run/FrameView.h"
#include "host/scenario/Scenario.h"

namespace atshost::page {

struct Recording {
    Recording(const Scenario& s, bool marked, const HostProfile* h, const std::string& pagePath)
        : scenario(s), markUnwritten(marked), host(h), spool(pagePath) {
        for (int i = 0; i < kSpeedLevels; ++i) levels.emplace_back(spool);
        for (int i = 0; i < kAllSlots; ++i) slots.emplace_back(spool);
        if (host) {
            for (int i = 0; i < ats::kHostArraySize; ++i) actions.emplace_back(spool);
        }
    }

    const Scenario& scenario;
    bool markUnwritten;
    const HostProfile* host;
    std::uint64_t frames = 0;
    Spool spool;  // before every series, which it outlives

    bool clockStarted = false;
    ClockRun run;  // the current one, written when the next begins
    FrameSteps runFrames{spool};
    SpooledArray runTimes{spool}, runSteps{spool};

    FrameSteps speedFrames{spool};
    SpooledArray speedValues{spool};
    std::uint32_t lastSpeedBits = 0;
    std::vector<SpeedLevel> levels;

    Changes brake{spool}, power{spool}, reverser{spool}, constantSpeed{spool};
    std::vector<Changes> slots;
    std::vector<HostActions> actions;  // with a host only
    std::vector<bool> seen = std::vector<bool>(kAllSlots, false);
    std::vector<std::uint64_t> writtenOn = std::vector<std::uint64_t>(kAllSlots, 0);
    std::vector<std::uint16_t> writtenBefore;

    SpooledArray calls{spool}, expectations{spool};

    void Slot(int slot, std::uint64_t frame, std::int64_t value) {
        if (!seen[slot]) {
            seen[slot] = true;
            // Before the first frame the host's arrays hold zero; marked, nothing is written yet.
            if (!markUnwritten) slots[slot].Add(0, 0);
        }
        slots[slot].Add(frame, value);
    }

    void CloseRun() {
        runFrames.Add(run.frame);
        AppendInt(runTimes.Next(), run.time);
        AppendInt(runSteps.Next(), run.step);
    }
};

}  // namespace atshost::page
