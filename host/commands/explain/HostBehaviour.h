// What a host did, read from a recording call by call: the facts the host profiles differ in
// (the load sequence, the version calls, what followed each Initialize, the handle setters, the
// horns, the order of events before a frame, frames with no time passed and long ones split,
// the arrays kept or fresh, the sound write-back, Dispose, the threads and the frame timing), for
// atshost explain to print and to hold against each profile. The recording is read as it goes;
// what is kept grows only with its frames' intervals (a few bytes each).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/recording/Recording.h"
#include "host/recording/VersionResource.h"

namespace atshost {

// How one load of the recorder ended.
enum class LoadEnd : std::uint8_t {
    kUnloaded,  // the host unloaded the recorder (it was loaded again after, or closed the file)
    kCutShort,  // the recording ends with the process, the recorder still loaded
};

struct LoadFacts {
    RecordedSession session;
    std::vector<std::string> firstCalls;  // up to the first Elapse, at most kListedFirstCalls
    std::uint64_t calls = 0;
    std::uint64_t frames = 0;
    bool disposed = false;  // Dispose called, other than right after a version it refused
    LoadEnd end = LoadEnd::kCutShort;
};
inline constexpr std::size_t kListedFirstCalls = 8;

// A call that shows a behaviour, for the message that names it: "SetBrake(0), call 9".
struct Example {
    std::uint64_t count = 0;
    std::string first;  // the first such call, described
    void Add(const std::string& what) {
        if (count++ == 0) first = what;
    }
};

struct HostBehaviour {
    RecordedHost host;
    VersionResource version;
    std::string versionWhy;  // why the version resource could not be read ("none" without one)
    std::vector<LoadFacts> loads;
    std::string end;  // how the records end
    std::uint64_t calls = 0;
    Example unreturned;     // calls that never returned, the host going on (or the last)
    Example stackMistakes;  // 32-bit calls whose plug-in removed other than its argument bytes

    // GetPluginVersion: right after a Load, or elsewhere; what it answered; a version other than
    // the interface's, right after Load, followed by any call but one Dispose.
    std::uint64_t loadCalls = 0, versionAfterLoad = 0, versionElsewhere = 0;
    std::map<std::int32_t, std::uint64_t> versions;
    Example wentOnAfterRefusal;

    // Initialize: each value, how many were followed at once by SetPower, SetBrake and
    // SetReverser, and what came between each and the next Elapse ("SetPower, SetBrake, ...").
    std::map<std::int32_t, std::uint64_t> starts;
    std::uint64_t startsWithHandles = 0;
    std::map<std::string, std::uint64_t> afterStarts;

    // The handle setters, those right after a start left out: how many; those that repeat the
    // value the plug-in last got of that handle (before a load's first Elapse, and after it);
    // those not in a run of setters just before an Elapse; loads whose first Elapse had all three
    // setters since the Load, of the loads with a frame.
    std::uint64_t setters = 0;
    Example repeatsFirst, repeatsLater, notBeforeElapse;
    std::uint64_t firstFrames = 0, firstFramesWithAllThree = 0;

    std::map<std::int32_t, std::uint64_t> horns;
    // Between two frames, the order of doors, signals and beacons, where two of them came.
    std::map<std::string, std::uint64_t> eventOrders;

    // Frames: the steps between a load's frames (no time passed, time went back, longer than
    // kLongStepMs, the longest), the arrays moved, a current other than 0, the times.
    std::uint64_t frames = 0, steps = 0;
    Example zeroSteps, backSteps, longSteps, moved, currents;
    std::int32_t longestStep = 0;
    bool haveTime = false;
    std::int32_t minTime = 0, maxTime = 0;
    // Per step: the clock's interval in ms, and whether the two frames came with nothing between
    // and the time moved on (a long frame split, where the interval is short).
    std::vector<float> intervalsMs;
    std::vector<std::uint8_t> backToBack;

    // The host's own changes to the arrays between frames: a sound's 1 set back to 2 (the
    // write-back), a 1 left as it was, any other value set.
    Example writtenBack, leftOnce, hostChanges;

    std::uint64_t disposes = 0;  // those a refusal made left out
    // Each thread, with its calls and the exports it called (bit i: ats::kExportNames[i]).
    struct Thread {
        std::uint64_t calls = 0;
        std::uint32_t exports = 0;
    };
    std::map<std::uint32_t, Thread> threads;
};

inline constexpr std::int32_t kLongStepMs = 500;

// Reads the recording whole; false with the reader's "FILE: byte N: why".
bool ObserveRecording(const std::string& path, HostBehaviour& behaviour, std::string& error);

// The median and the 99th percentile of the frame intervals, in ms; false with none.
bool FrameIntervals(const HostBehaviour& b, double& median, double& p99);
// Steps that look split: back to back, with an interval under a tenth of the median.
std::uint64_t SplitSteps(const HostBehaviour& b);

// What the host did, a line for each fact, for a person to read.
std::string DescribeBehaviour(const HostBehaviour& b);

}  // namespace atshost
