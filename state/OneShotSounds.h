// The one-shot sound commands: a cab function sets a command, the next frame sends it on its slot,
// and every later frame sends continue there until something sets a command again; a later
// setting before that frame replaces an earlier one.
//
// They are held as one run laid out as their slots are, 7 to 12 and then 100 to 114, with a count
// of frames to the one that sends the run. The frame that sends a run copies it to the slots as
// it stands and leaves it there; a frame with no command to send writes continue (or what a slot
// carries on every frame for the while, see idle) without reading the run. The run is set back to
// continue only when it is opened for the next commands after it was sent, so that no frame has
// to reset it.
#pragma once

#include <cstdint>
#include <limits>

#include "abi/HostRecords.h"
#include "state/Slots.h"

namespace ats {

// The cab functions' six slots, 7 to 12, come first in the run, then the sequence player's.
inline constexpr int kCabSoundCount = kSoundToneRelease - kSoundTractionOff + 1;
inline constexpr int kOneShotSoundCount = kCabSoundCount + kSoundSequenceCount;

// Where a slot's command lies in the run.
constexpr int OneShotIndex(int slot) {
    return slot < kSoundFirstSequence ? slot - kSoundTractionOff
                                      : kCabSoundCount + slot - kSoundFirstSequence;
}

// The count of frames to the one that sends the run, that one counted: set to this by every
// command, counted down by every frame. The frame on which it reaches 0 sends the run; from there
// it falls, and 64 bits cannot fall back to 0 in any run.
inline constexpr std::int64_t kSendsOnNextFrame = 1;

struct OneShotSounds {
    // What the frame that sends the run sends on each slot. At load, play in a loop on the cab
    // functions' slots and stop on the sequence player's: the first frame after load sends that
    // wherever nothing has set a command yet, as vehicle authors are told to expect.
    std::int32_t commands[kOneShotSoundCount] = {
        kSoundLoop, kSoundLoop, kSoundLoop, kSoundLoop, kSoundLoop, kSoundLoop, kSoundStop,
        kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop,
        kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop, kSoundStop,
    };
    std::int64_t sendsIn = kSendsOnNextFrame;
    // What the slots carry on a frame with no command to send, in the same order: continue, unless
    // a cab function holds a command on its slot for the while (the tone's attack stop). A run
    // opened after it was sent starts again as this one.
    std::int32_t idle[kOneShotSoundCount] = {
        kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue,
        kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue,
        kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue,
        kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue, kSoundContinue,
        kSoundContinue,
    };

    // Whether the next frame sends the run.
    constexpr bool Due() const { return sendsIn == kSendsOnNextFrame; }

    // The command the next frame sends on slot (one of the run's slots).
    constexpr std::int32_t Next(int slot) const {
        return Due() ? commands[OneShotIndex(slot)] : idle[OneShotIndex(slot)];
    }

    // Opens the run for commands to be set in it, before the first of a call (a key event's, or a
    // frame's deadline steps'): a run the last frame sent starts again as a frame without commands
    // would find it. From then on the next frame sends it, whether or not a command is set.
    constexpr void Open() {
        if (Due()) return;
        for (int k = 0; k < kOneShotSoundCount; ++k) commands[k] = idle[k];
        sendsIn = kSendsOnNextFrame;
    }

    // Sets the command the next frame sends on slot, in a run opened in this call.
    constexpr void Set(int slot, std::int32_t command) { commands[OneShotIndex(slot)] = command; }

    // Sets the command a cab function's slot carries on every frame from this one on, until it is
    // held otherwise; a command set later still replaces it for one frame. In an open run.
    constexpr void Hold(int slot, std::int32_t command) {
        idle[OneShotIndex(slot)] = command;
        Set(slot, command);
    }

    friend bool operator==(const OneShotSounds&, const OneShotSounds&) = default;
};

}  // namespace ats
