// How a replayed answer differs from the one a recording holds, as a replay lists it: "frame 12
// (176 ms): panel[3] recorded 1, replayed 0", or the version.
#pragma once

#include <cstdint>
#include <string>

#include "abi/HostRecords.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// What the replay's plug-in answered: the last frame (its number, from 1, and time) with the
// handles and the host's arrays after it, and the last version it gave.
struct ReplayedAnswer {
    std::uint64_t frame = 0;
    std::int32_t time = 0;
    ats::HandleCommand command{};
    const std::int32_t* panel = nullptr;
    const std::int32_t* sound = nullptr;
    bool haveVersion = false;
    std::int32_t version = 0;
};

// The first value that differs, with how many more do; empty where the answer is the recorded one.
std::string AnswerDifference(const RecordedAnswer& recorded, const ReplayedAnswer& replayed);

}  // namespace atshost
