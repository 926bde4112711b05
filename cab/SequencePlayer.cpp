#include "cab/SequencePlayer.h"

#include <cstdint>

#include "plugin/PluginState.h"

namespace ats {

namespace {

void PlayPosition(std::int32_t position) {
    pluginState.sequenceSlots[position - kFirstSequencePosition].Set(kSoundPlayOnce);
}

}  // namespace

void StopSequence() {
    for (OneShotSound& command : pluginState.sequenceSlots) command.Set(kSoundStop);
}

void PressNext() {
    if (pluginState.sequenceIndex < kLastSequencePosition) StopSequence();
}

void ReleaseNext() {
    PluginState& s = pluginState;
    if (s.sequenceIndex >= kLastSequencePosition) return;
    StopSequence();
    ++s.sequenceIndex;
    PlayPosition(s.sequenceIndex);
}

void ReleaseBack() {
    StopSequence();
    if (pluginState.sequenceIndex > kFirstSequencePosition) --pluginState.sequenceIndex;
}

void ReleasePrevious() {
    PluginState& s = pluginState;
    StopSequence();
    if (s.sequenceIndex <= kFirstSequencePosition) return;
    --s.sequenceIndex;
    PlayPosition(s.sequenceIndex);
}

}  // namespace ats
