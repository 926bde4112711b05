// The page's series as they are recorded, each into spooled JSON arrays: frames as steps from the
// one before, a value's change points, what a host did with a sound slot, the speed's min/max
// buckets, and the clock's runs of one step.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "host/outputs/page/JsonText.h"
#include "host/outputs/page/Spool.h"

namespace atshost::page {

// A slot the plug-in left unwritten on a frame (only with unwritten slots marked).
inline constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();

// Frames as differences from the one before, which keeps dense series short.
struct FrameSteps {
    explicit FrameSteps(Spool& spool) : items(spool) {}
    SpooledArray items;
    std::uint64_t previous = 0;

    void Add(std::uint64_t frame) {
        AppendInt(items.Next(), static_cast<std::int64_t>(frame - previous));
        previous = frame;
    }
};

// A value's change points: the frames on which it changed, and the value from each on.
struct Changes {
    explicit Changes(Spool& spool) : frames(spool), values(spool) {}
    FrameSteps frames;
    SpooledArray values;
    std::int64_t last = 0;

    void Add(std::uint64_t frame, std::int64_t value) {
        if (values.size() > 0 && last == value) return;
        frames.Add(frame);
        std::string& out = values.Next();
        if (value == kNoValue) {
            out += "null";
        } else {
            AppendInt(out, value);
        }
        last = value;
    }
};

// What the host did with one sound slot: on which frames, which action, in the trace's words.
struct HostActions {
    explicit HostActions(Spool& spool) : frames(spool), actions(spool), texts(spool) {}
    FrameSteps frames;
    SpooledArray actions, texts;
};

// Speed buckets of 64 frames, then each level eight times the one before.
inline constexpr std::uint64_t kFinestBucket = 64;
inline constexpr std::uint64_t kBucketGrowth = 8;
inline constexpr int kSpeedLevels = 6;

// The speed's minimum and maximum over buckets of one size; the bucket being filled is kept
// aside until the next begins.
struct SpeedLevel {
    explicit SpeedLevel(Spool& spool) : lo(spool), hi(spool) {}
    SpooledArray lo, hi;
    std::uint64_t count = 0;
    float low = NAN, high = NAN;  // over the finite speeds in the bucket

    void Close() {
        for (const auto& [array, v] : {std::pair{&lo, low}, std::pair{&hi, high}}) {
            std::string& out = array->Next();
            if (std::isnan(v)) {
                out += "null";
            } else {
                AppendFloat(out, v);
            }
        }
    }
};

// The clock as runs of one step: a run starts at a frame at a time, and each frame after it is
// step later.
struct ClockRun {
    std::uint64_t frame = 0;
    std::int64_t time = 0, step = 0;
};

}  // namespace atshost::page
