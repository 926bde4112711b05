// One frame as the observers see it: the call's inputs, the plug-in's answer and the host's
// arrays afterwards, with the slots that changed (or, marking unwritten slots, were written).
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"
#include "host/calls/HostArrays.h"
#include "host/hosts/SoundModel.h"

namespace atshost {

struct FrameView {
    std::uint64_t index;  // from 1
    std::int64_t runMs;   // the clock's forward movement so far
    std::int32_t time;
    float speed;
    ats::HandleCommand command;
    const std::int32_t* panel;
    const std::int32_t* sound;
    const std::uint16_t* touched;  // the slots that changed or were written on this frame
    int touchedCount;
    // What the host did with the sounds after this frame, in slot order (none when it did not
    // call Elapse).
    const SoundEvent* soundEvents = nullptr;
    int soundEventCount = 0;
};

inline std::int32_t SlotValue(const FrameView& f, int slot) {
    return slot < kSoundBase ? f.panel[slot] : f.sound[slot - kSoundBase];
}

}  // namespace atshost
