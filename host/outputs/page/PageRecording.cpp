/*
 * Reduces a run, fed frame by frame, to change points, clock runs and speed extremes, all appended
 * to spooled arrays. Frames must come in rising order from 1, with Clock and Speed called on every
 * one. The clock run and the speed buckets in progress are held in members until the next begins,
 * so Close has to write the last of them before the arrays are copied out.
 */
#include "host/outputs/page/PageRecording.h"

#include <cmath>
#include <cstring>

namespace atshost::page {

void Recording::Clock(std::uint64_t index, std::int32_t time) {
    frames = index;
    if (!clockStarted) {
        run = {index, time, 0};
        clockStarted = true;
        return;
    }
    // Frames 1, 2 and 3 at 0, 33 and 66 form one run with step 33. Frame 4 at 100 misses the
    // expected 99, so that run is written and a new one starts there. The second frame of a run
    // sets the step and so always fits.
    const std::uint64_t into = index - run.frame;
    if (into == 1) {
        run.step = static_cast<std::int64_t>(time) - run.time;
    } else if (run.time + static_cast<std::int64_t>(into) * run.step != time) {
        CloseRun();
        run = {index, time, 0};
    }
}

void Recording::Speed(std::uint64_t index, float speed) {
    std::uint32_t bits;
    std::memcpy(&bits, &speed, sizeof bits);
    // Comparing bits rather than values keeps a steady NaN, which is unequal to itself, from being
    // a change on every frame.
    if (speedValues.size() == 0 || bits != lastSpeedBits) {
        speedFrames.Add(index);
        AppendFloat(speedValues.Next(), speed);
        lastSpeedBits = bits;
    }
    std::uint64_t size = kFinestBucket;
    for (SpeedLevel& level : levels) {
        // Frames count from 1, so frames 1 to 64 share the finest level's first bucket and frame
        // 65 opens the next. count includes the open bucket.
        if (level.count == 0 || (index - 1) % size == 0) {
            if (level.count > 0) level.Close();
            level.low = level.high = NAN;
            ++level.count;
        }
        if (std::isfinite(speed)) {
            if (std::isnan(level.low) || speed < level.low) level.low = speed;
            if (std::isnan(level.high) || speed > level.high) level.high = speed;
        }
        size *= kBucketGrowth;
    }
}

void Recording::Handles(std::uint64_t index, const ats::HandleCommand& command) {
    brake.Add(index, command.brake);
    power.Add(index, command.power);
    reverser.Add(index, command.reverser);
    constantSpeed.Add(index, command.constantSpeed);
}

void Recording::HostAction(int soundSlot, std::uint64_t frame, SoundAction action,
                           std::string_view text) {
    HostActions& a = actions[soundSlot];
    a.frames.Add(frame);
    AppendInt(a.actions.Next(), static_cast<std::uint8_t>(action));
    AppendString(a.texts.Next(), text);
}

// A second call would append the same run and buckets again.
void Recording::Close() {
    if (clockStarted) CloseRun();
    for (SpeedLevel& level : levels) {
        if (level.count > 0) level.Close();
    }
}

void Recording::CloseRun() {
    runFrames.Add(run.frame);
    AppendInt(runTimes.Next(), run.time);
    AppendInt(runSteps.Next(), run.step);
}

}  // namespace atshost::page
