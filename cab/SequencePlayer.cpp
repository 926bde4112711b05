#include "cab/SequencePlayer.h"

#include <cstdint>

#include "abi/HostRecords.h"
#include "state/OneShotSounds.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

namespace {

constexpr std::int32_t kNoPosition = 0;  // outside the sequence

// Stops every position but the one given, which plays once; kNoPosition stops them all. Every key
// operation ends in this one loop, which the DLL then carries once instead of five times.
[[gnu::noinline]] void PlayOnly(std::int32_t position) {
    for (std::int32_t p = kFirstSequencePosition; p <= kLastSequencePosition; ++p) {
        pluginState.sounds.Set(kSoundFirstSequence + p - kFirstSequencePosition,
                               p == position ? kSoundPlayOnce : kSoundStop);
    }
}

}  // namespace

void StopSequence() { PlayOnly(kNoPosition); }

void PressNext() {
    if (pluginState.sequenceIndex < kLastSequencePosition) StopSequence();
}

void ReleaseNext() {
    PluginState& s = pluginState;
    if (s.sequenceIndex >= kLastSequencePosition) return;
    ++s.sequenceIndex;
    PlayOnly(s.sequenceIndex);
}

void ReleaseBack() {
    if (pluginState.sequenceIndex > kFirstSequencePosition) --pluginState.sequenceIndex;
    StopSequence();
}

void ReleasePrevious() {
    PluginState& s = pluginState;
    if (s.sequenceIndex <= kFirstSequencePosition) {
        StopSequence();
        return;
    }
    --s.sequenceIndex;
    PlayOnly(s.sequenceIndex);
}

}  // namespace ats
