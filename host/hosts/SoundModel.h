// What a host does with the sounds: after every Elapse it reads the sound array by its sound rule
// and acts on each slot that has a sound (starts a loop, plays a sound once, stops it, changes a
// volume). The model keeps, per slot, what the host last read and what is playing.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"
#include "host/hosts/HostProfile.h"

namespace atshost {

inline constexpr std::int32_t kFullVolume = 10000;  // volumes are in parts of 10000

// Numbered as the page's script reads them (host/outputs/viewer/data.mjs): new ones go last.
enum class SoundAction : std::uint8_t {
    StartLoop,  // volume: the loop's
    PlayOnce,
    Stop,          // a sound that was playing
    ChangeVolume,  // of a running loop; volume: the new one
    NotACommand,   // a value the host does not know; volume: the value
    Unchanged,     // the first frame's 0 under the on-change rule: no change, so nothing starts
    NoSound,       // a command on a slot with no sound: nothing plays
    OnceVolume,    // a loop's command while the sound played once still plays: only its volume
    SecondSound,   // play once while the slot loops: a second sound, and the loop plays on
};
inline constexpr int kSoundActionCount = 9;

struct SoundEvent {
    std::uint16_t slot;
    SoundAction action;
    std::int32_t volume;
};

// What a caller found when it compared the sound array, after an Elapse, with what the array held
// when the frame before ended (zeros before the first frame).
enum class Compared : std::uint8_t { NotCompared, Same, Changed };

// The slots and values the model reads.
struct SoundSetup {
    // Slots holding `ignored` after a frame count as not written (the host's value stands).
    bool hasIgnored = false;
    std::int32_t ignored = 0;
    // The slots that have a sound (ats::kHostArraySize of them); null: every slot has one.
    const bool* defined = nullptr;
};

class SoundModel {
  public:
    SoundModel(SoundRule rule, const SoundSetup& setup);

    // Reads the array after an Elapse and returns the number of actions written to events (room
    // for ats::kHostArraySize), in slot order. A caller that has compared the array (compared)
    // spares the model its own comparison wherever the model's copy is that same frame's end.
    int Read(const std::int32_t* sound, SoundEvent* events,
             Compared compared = Compared::NotCompared) {
        // Most frames change nothing, and where no value acts on a repeat they cost no call.
        if (compared == Compared::Same && repeating_ == 0 && !readsAll_ && !wroteBack_) return 0;
        return ReadSlots(sound, events, compared);
    }

    // Before the next Elapse: the values the host writes back into its array (under the on-change
    // rule, 2 where it read a 1).
    void WriteBack(std::int32_t* sound) {
        if (writeBackCount_ > 0) WriteBackNow(sound);
    }

  private:
    bool Defined(int slot) const { return defined_ == nullptr || defined_[slot]; }
    // Whether reading a slot's value again, unchanged, makes the host act.
    bool ActsOnRepeat(int slot) const;
    bool Act(int slot, std::int32_t value, SoundEvent& event);
    bool ActOnLoop(int slot, std::int32_t volume, SoundEvent& event);
    int ReadSlots(const std::int32_t* sound, SoundEvent* events, Compared compared);
    void WriteBackNow(std::int32_t* sound);

    SoundRule rule_;
    bool hasIgnored_;
    std::int32_t ignored_;
    const bool* defined_;
    bool first_;     // no frame read yet
    bool readsAll_;  // every read looks at every slot: an ignored value, or the first frame
    std::int32_t seen_[ats::kHostArraySize] = {};  // the host's array starts at zero
    bool playing_[ats::kHostArraySize] = {};       // the slot's newest sound plays
    bool looping_[ats::kHostArraySize] = {};       // and it is a loop
    std::int32_t volume_[ats::kHostArraySize] = {};
    int repeating_ = 0;  // slots for which ActsOnRepeat holds
    bool writeBack_[ats::kHostArraySize] = {};
    int writeBackCount_ = 0;
    bool wroteBack_ = false;  // since the last Read
};

// "loop", "loop 0.25", "once", "stop", "volume 0.5", "value 5", ...: one action in a few words.
int FormatSoundEvent(const SoundEvent& event, char* text, int size);

}  // namespace atshost
