// The plug-in logic linked into the program, called through the same exported functions the DLL
// exports.
#pragma once

#include "host/calls/Plugin.h"

namespace atshost {

// SetTrainBrake and Jump, which ProfiledPlugin overrides, are not overridden here, so they are
// left to what Plugin itself provides.
class LinkedPlugin final : public Plugin {
  public:
    void Load() override;
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t initialHandlePosition) override;
    // panel and sound go on as the same pointers, not as copies, so what the plug-in writes lands
    // in the caller's arrays.
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    void SetPower(std::int32_t notch) override;
    void SetBrake(std::int32_t notch) override;
    void SetReverser(std::int32_t position) override;
    void KeyDown(std::int32_t keyCode) override;
    void KeyUp(std::int32_t keyCode) override;
    void HornBlow(std::int32_t horn) override;
    void DoorOpen() override;
    void DoorClose() override;
    void SetSignal(std::int32_t signal) override;
    void SetBeaconData(const ats::BeaconData& beacon) override;
    // Runs neither Dispose nor Load.
    void Reload() override;
};

}  // namespace atshost
