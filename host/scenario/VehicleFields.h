// The vehicle state's fields a frame statement names after its time and speed ("frame 1000 35.5
// location=1234.5 bc=0 ..."): one table for the reader, the writer and the README's list.
#pragma once

#include <cstddef>

#include "abi/HostRecords.h"

namespace atshost {

struct VehicleField {
    const char* name;     // as a frame statement writes it
    const char* meaning;  // for messages and the docs
    std::size_t offset;   // in ats::VehicleState
    bool isDouble;        // else a 32-bit float
};

inline constexpr VehicleField kVehicleFields[] = {
    {"location", "the location (m, a double)", offsetof(ats::VehicleState, location), true},
    {"bc", "the brake cylinder pressure", offsetof(ats::VehicleState, brakeCylinderPressure),
     false},
    {"mr", "the main reservoir pressure", offsetof(ats::VehicleState, mainReservoirPressure),
     false},
    {"er", "the equalizing reservoir pressure",
     offsetof(ats::VehicleState, equalizingReservoirPressure), false},
    {"bp", "the brake pipe pressure", offsetof(ats::VehicleState, brakePipePressure), false},
    {"sap", "the straight air pipe pressure", offsetof(ats::VehicleState, straightAirPipePressure),
     false},
    {"current", "the current (A)", offsetof(ats::VehicleState, current), false},
};
inline constexpr int kVehicleFieldCount = sizeof kVehicleFields / sizeof kVehicleFields[0];
// With the time and the speed, every field of the record.
static_assert(kVehicleFieldCount == 7 && sizeof(ats::VehicleState) == 8 + 4 + 4 + 6 * 4);

}  // namespace atshost
