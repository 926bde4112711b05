// One simulation frame: record the frame, supervise the brake, gate the power, let the cab
// functions advance, write the panel and sound arrays, reset the one-shot sound commands and
// return the handle command. The only place that builds the command and writes the host's arrays.
//
// While the ATS is powered, a speed of the limit plus 2 km/h or more commands the highest service
// notch, unless the driver asks for more: the supervision never weakens the driver's brake.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"
#include "state/Slots.h"

namespace ats {

// panel must hold at least kPanelSlotsUsed elements and sound at least kSoundSlotsUsed; slots
// outside the ones this frame writes keep the host's values.
HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound);

}  // namespace ats
