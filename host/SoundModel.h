// What a host does with the sounds: after every Elapse it reads the sound array by its sound rule
// and acts on each slot (starts a loop, plays a sound once, stops it, changes a loop's volume).
// The model keeps, per slot, what the host last read and whether the sound is playing.
#pragma once

#include <cstdint>

#include "host/HostProfile.h"
#include "plugin/HostRecords.h"

namespace atshost {

inline constexpr std::int32_t kFullVolume = 10000;  // volumes are in parts of 10000

enum class SoundAction : std::uint8_t {
    StartLoop,  // volume: the loop's
    PlayOnce,
    Stop,          // a sound that was playing
    ChangeVolume,  // of a running loop; volume: the new one
    NotACommand,   // a value the host does not know; volume: the value
};

struct SoundEvent {
    std::uint16_t slot;
    SoundAction action;
    std::int32_t volume;
};

class SoundModel {
  public:
    // Slots holding `ignored` after a frame count as not written (the host's value stands).
    explicit SoundModel(SoundRule rule, bool hasIgnored = false, std::int32_t ignored = 0);

    // Reads the array after an Elapse and returns the number of actions written to events (room
    // for ats::kHostArraySize), in slot order.
    int Read(const std::int32_t* sound, SoundEvent* events);

    // Whether the last Read found the array holding, slot for slot, what the Read before found
    // (zeros before the first): without an ignored value, and with nothing written back between.
    bool Unchanged() const { return unchanged_; }

    // Before the next Elapse: the values the host writes back into its array (under the on-change
    // rule, 2 where it read a 1).
    void WriteBack(std::int32_t* sound) {
        if (writeBackCount_ > 0) WriteBackNow(sound);
    }

  private:
    // Whether reading a slot's value again, unchanged, makes the host act.
    bool ActsOnRepeat(int slot) const;
    bool Act(int slot, std::int32_t value, SoundEvent& event);
    void WriteBackNow(std::int32_t* sound);

    SoundRule rule_;
    bool hasIgnored_;
    std::int32_t ignored_;
    std::int32_t seen_[ats::kHostArraySize] = {};  // the host's array starts at zero
    bool playing_[ats::kHostArraySize] = {};
    bool looping_[ats::kHostArraySize] = {};
    std::int32_t volume_[ats::kHostArraySize] = {};
    int repeating_ = ats::kHostArraySize;  // slots for which ActsOnRepeat holds
    bool writeBack_[ats::kHostArraySize] = {};
    int writeBackCount_ = 0;
    bool wroteBack_ = false;  // since the last Read
    bool unchanged_ = false;
};

// "loop", "loop 0.25", "once", "stop", "volume 0.5", "value 5": one action in a word or two.
int FormatSoundEvent(const SoundEvent& event, char* text, int size);

}  // namespace atshost
