// The sixteen calls the simulator makes on an ATS plug-in: everything the stand-in host knows of a
// plug-in. One implementation calls the plug-in logic linked into the program, the other a DLL
// loaded by path; code written against this interface drives both the same way.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"

namespace atshost {

class Plugin {
  public:
    virtual ~Plugin() = default;

    virtual void Load() = 0;
    virtual void Dispose() = 0;
    virtual std::int32_t GetPluginVersion() = 0;
    virtual void SetVehicleSpec(const ats::VehicleSpec& spec) = 0;
    virtual void Initialize(std::int32_t initialHandlePosition) = 0;
    virtual ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                      std::int32_t* sound) = 0;
    virtual void SetPower(std::int32_t notch) = 0;
    virtual void SetBrake(std::int32_t notch) = 0;
    virtual void SetReverser(std::int32_t position) = 0;
    virtual void KeyDown(std::int32_t keyCode) = 0;
    virtual void KeyUp(std::int32_t keyCode) = 0;
    virtual void HornBlow(std::int32_t horn) = 0;
    virtual void DoorOpen() = 0;
    virtual void DoorClose() = 0;
    virtual void SetSignal(std::int32_t signal) = 0;
    virtual void SetBeaconData(const ats::BeaconData& beacon) = 0;

    // Unload the plug-in and load it afresh, so that its state is back at its load values.
    virtual void Reload() = 0;
};

}  // namespace atshost
