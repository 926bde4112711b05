// The host's two arrays of 256 elements, as one run of slots: the panel's are slots 0 to 255, the
// sound array's 256 to 511, as the trace, the chart, the page and a scenario's name statements
// number them.
#pragma once

#include "abi/HostRecords.h"

namespace atshost {

inline constexpr int kHostSlots = ats::kHostArraySize;
inline constexpr int kSoundBase = ats::kHostArraySize;
inline constexpr int kAllSlots = 2 * ats::kHostArraySize;

}  // namespace atshost
