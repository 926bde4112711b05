/*
 * Tallies how many frames each sound slot spent on each command, in one of two ways fixed at
 * construction. With unwritten slots marked, each touched sound slot adds one frame at once;
 * otherwise a value's run is added when the next change closes it, and Ended closes the last ones.
 */
#include "host/outputs/SoundCounts.h"

namespace atshost {

SoundCounter::SoundCounter(bool markUnwritten) : markUnwritten_(markUnwritten) {
    for (std::uint64_t& since : since_) since = 1;
}

void SoundCounter::Frame(const FrameView& f) {
    if (markUnwritten_) {
        for (int i = 0; i < f.touchedCount; ++i) {
            if (f.touched[i] < kSoundBase) continue;
            changed_[f.touched[i] - kSoundBase] = true;
            Add(f.touched[i] - kSoundBase, SlotValue(f, f.touched[i]), 1);
        }
        return;
    }
    for (int i = 0; i < f.touchedCount; ++i) {
        const int slot = f.touched[i] - kSoundBase;
        if (slot < 0) continue;
        // The old value's run is closed before the new value replaces it: a first change on frame
        // 5 credits the initial 0 with frames 1 to 4.
        Close(slot, f.index);
        changed_[slot] = true;
        value_[slot] = f.sound[slot];
    }
}

void SoundCounter::Ended(RunReport& report, const std::vector<UncoveredResult>&) {
    report.sounds.clear();
    for (int slot = 0; slot < kHostSlots; ++slot) {
        if (!markUnwritten_) Close(slot, report.frames + 1);
        if (changed_[slot]) report.sounds.emplace_back(slot, counts_[slot]);
    }
}

void SoundCounter::Add(int slot, std::int32_t value, std::uint64_t frames) {
    // A continue adds to no count, so a slot's counts may total less than the run's frames.
    SoundCounts& c = counts_[slot];
    if (value == ats::kSoundStop) {
        c.stop += frames;
    } else if (value == ats::kSoundLoop) {
        c.loop += frames;
    } else if (value == ats::kSoundPlayOnce) {
        c.once += frames;
    } else if (value != ats::kSoundContinue) {
        c.other += frames;
    }
}

// The slot's value has held from frame since_[slot] on; the run ends before frame `until`.
// Counted for every slot, but reported only for those the plug-in changed.
void SoundCounter::Close(int slot, std::uint64_t until) {
    // A change on frame 1 finds a run of no length and adds nothing.
    if (until > since_[slot]) Add(slot, value_[slot], until - since_[slot]);
    since_[slot] = until;
}

}  // namespace atshost
