// The low-speed notch lamp on panel slot 9: lit while the driver's power notch is 3 or more and the
// speed below 40 km/h, whatever traction and the ATS power do. The frame cycle decides it on every
// frame; the notch changes only with SetPower.
#pragma once

#include <cstdint>

#include "state/Float32.h"
#include "state/PluginState.h"

namespace ats {

// The lamp lights at this power notch or above, below this speed (km/h, exclusive).
inline constexpr std::int32_t kLowSpeedLampFromNotch = 3;
inline constexpr std::int32_t kLowSpeedLampBelowSpeed = 40;

// The speeds that light the lamp, as a range of speed keys (state/Float32.h) worked out whenever
// the driver's notch changes, so that a frame makes one comparison: those below
// kLowSpeedLampBelowSpeed from kLowSpeedLampFromNotch up, and none below that.
constexpr KeysBelow LowSpeedLampBelow(std::int32_t driverPower) {
    return driverPower >= kLowSpeedLampFromNotch ? BelowRange(kLowSpeedLampBelowSpeed)
                                                 : kNoKeysBelow;
}

static_assert(PluginState{}.lowSpeedLampBelow == LowSpeedLampBelow(PluginState{}.driverPower));

}  // namespace ats
