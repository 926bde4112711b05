// The frame's two deadline steps, the traction interlock's and the tone's, and the frames at which
// neither has anything to do: a frame among those passes both by with one test of the word it has
// just recorded.
#pragma once

#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "state/Deadlines.h"
#include "state/PluginState.h"

namespace ats {

// The frames whose time lies where both steps are quiet, from their quiet times.
constexpr QuietFrames DeadlinesQuiet(const PluginState& s) {
    const std::int32_t until =
        s.tractionQuietUntil < s.toneQuietUntil ? s.tractionQuietUntil : s.toneQuietUntil;
    return QuietBetween(s.toneQuietFrom, until);
}

static_assert(PluginState{}.deadlinesQuiet == DeadlinesQuiet(PluginState{}));

}  // namespace ats
