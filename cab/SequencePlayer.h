// The sequence player: fifteen sounds at positions 11 to 25, played one at a time. Key 0 steps
// forward and plays, key 2 steps back and plays, key 1 steps back silently. Every press and release
// first stops all fifteen, except key 0 at the last position, which leaves the last sound to play
// out. A sound starts on the release, so a held key keeps the sequence silent.
#pragma once

#include <cstdint>

#include "state/PluginState.h"

namespace ats {

// The sequence player's positions, each with its own sound slot: that of position p is
// kSoundFirstSequence + p - kFirstSequencePosition.
inline constexpr std::int32_t kFirstSequencePosition = 11;
inline constexpr std::int32_t kLastSequencePosition = 25;
inline constexpr int kSequencePositionCount = kLastSequencePosition - kFirstSequencePosition + 1;

static_assert(PluginState{}.sequenceIndex == kFirstSequencePosition);
static_assert(kSoundSequenceCount == kSequencePositionCount);

// Press of key 0: stop the sequence sounds, unless the player stands at its last position.
void PressNext();

// Release of key 0: stop the sequence sounds, step forward and play; at the last position, nothing.
void ReleaseNext();

// Press of key 1 or 2: stop the sequence sounds.
void StopSequence();

// Release of key 1: stop the sequence sounds and step back without playing.
void ReleaseBack();

// Release of key 2: stop the sequence sounds, step back and play the position stepped to.
void ReleasePrevious();

}  // namespace ats
