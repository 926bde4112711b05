// The host's inputs between frames: the vehicle's data, the start of a run, the driver's handles
// and the doors. Each operation only records; nothing reaches the host before the next frame.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"

namespace ats {

void RecordVehicleSpec(const VehicleSpec& spec);
void StartRun(std::int32_t initialHandlePosition);
void RecordPower(std::int32_t notch);
void RecordBrake(std::int32_t notch);
void RecordReverser(std::int32_t position);
void RecordDoorsOpen();
void RecordDoorsClosed();

}  // namespace ats
