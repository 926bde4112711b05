// The sixteen exports the host calls, one line each, in the order of the export table
// (alphabetical, as the host finds them by name): X(name, result, parameters, stack bytes), the
// stack bytes being what the 32-bit convention's callee removes (every argument in whole stack
// slots, a record by value at its full size; Elapse's hidden result address too). The exports'
// declarations, names and indices are made from this list, and the host's Plugin interface is
// checked against it.
#pragma once

#define ATS_EXPORTS(X)                                                              \
    X(Dispose, void, (), 0)                                                         \
    X(DoorClose, void, (), 0)                                                       \
    X(DoorOpen, void, (), 0)                                                        \
    X(Elapse, ats::HandleCommand,                                                   \
      (ats::VehicleState vehicle, std::int32_t * panel, std::int32_t * sound),      \
      3 * ats::kStackSlotBytes + sizeof(ats::VehicleState))                         \
    X(GetPluginVersion, std::int32_t, (), 0)                                        \
    X(HornBlow, void, (std::int32_t horn), ats::kStackSlotBytes)                    \
    X(Initialize, void, (std::int32_t initialHandlePosition), ats::kStackSlotBytes) \
    X(KeyDown, void, (std::int32_t keyCode), ats::kStackSlotBytes)                  \
    X(KeyUp, void, (std::int32_t keyCode), ats::kStackSlotBytes)                    \
    X(Load, void, (), 0)                                                            \
    X(SetBeaconData, void, (ats::BeaconData beacon), sizeof(ats::BeaconData))       \
    X(SetBrake, void, (std::int32_t notch), ats::kStackSlotBytes)                   \
    X(SetPower, void, (std::int32_t notch), ats::kStackSlotBytes)                   \
    X(SetReverser, void, (std::int32_t position), ats::kStackSlotBytes)             \
    X(SetSignal, void, (std::int32_t signal), ats::kStackSlotBytes)                 \
    X(SetVehicleSpec, void, (ats::VehicleSpec spec), sizeof(ats::VehicleSpec))
