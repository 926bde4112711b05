// What the page records of a run as it plays, every series spooled: the clock, the speed and its
// buckets, the handles, each slot the plug-in changed and what the host did with each sound, the
// host's calls and the expectations. A run's observer feeds it frame by frame; so does a CSV trace
// read back (TraceInput.h), which has no calls or expectations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "abi/HostRecords.h"
#include "host/hosts/HostProfile.h"
#include "host/outputs/page/PageSeries.h"
#include "host/outputs/page/Spool.h"
#include "host/run/FrameView.h"
#include "host/scenario/Scenario.h"

namespace atshost::page {

struct Recording {
    // host: whose sound rule the host actions follow; assumed when no host was chosen for the run
    // (the page then says so). Null: none, as for a trace without host columns.
    Recording(const Scenario& s, bool marked, const HostProfile* h, bool assumed,
              const std::string& pagePath)
        : scenario(s), markUnwritten(marked), host(h), hostAssumed(assumed), spool(pagePath) {
        for (int i = 0; i < kSpeedLevels; ++i) levels.emplace_back(spool);
        for (int i = 0; i < kAllSlots; ++i) slots.emplace_back(spool);
        for (int i = 0; i < ats::kHostArraySize; ++i) actions.emplace_back(spool);
    }

    const Scenario& scenario;
    bool markUnwritten;
    const HostProfile* host;
    bool hostAssumed;
    std::string hostName;  // when there is no profile: what the host actions are ("" for none)
    // What the host's arrays held before the first frame is known for a run (zero, or marked as
    // unwritten), not for a trace read back.
    bool arraysKnownBefore = true;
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
    std::vector<HostActions> actions;
    std::vector<bool> seen = std::vector<bool>(kAllSlots, false);
    std::vector<std::uint64_t> writtenOn = std::vector<std::uint64_t>(kAllSlots, 0);
    std::vector<std::uint16_t> writtenBefore;

    SpooledArray calls{spool}, expectations{spool};

    // Frame `index` at `time`: the clock's runs of one step.
    void Clock(std::uint64_t index, std::int32_t time);
    // The speed's change points and its min/max buckets.
    void Speed(std::uint64_t index, float speed);
    void Handles(std::uint64_t index, const ats::HandleCommand& command);

    void Slot(int slot, std::uint64_t frame, std::int64_t value) {
        if (!seen[slot]) {
            seen[slot] = true;
            // Before the first frame the host's arrays hold zero; marked, nothing is written yet.
            if (!markUnwritten && arraysKnownBefore) slots[slot].Add(0, 0);
        }
        slots[slot].Add(frame, value);
    }
    // What the host did with a sound slot on a frame, in the trace's words ("loop 0.25").
    void HostAction(int soundSlot, std::uint64_t frame, SoundAction action, std::string_view text);

    // Closes the clock's run and the speed's buckets still open; once, after the last frame.
    void Close();

  private:
    void CloseRun();
};

}  // namespace atshost::page
