// A plug-in for the host's tests that answers every call and does nothing, so that each test's
// plug-in overrides only the calls its case is about.
#pragma once

#include <cstdint>

#include "host/calls/Plugin.h"

namespace atshost {

class QuietPlugin : public Plugin {
  public:
    void Load() override {}
    void Dispose() override {}
    std::int32_t GetPluginVersion() override { return ats::kInterfaceVersion; }
    void SetVehicleSpec(const ats::VehicleSpec&) override {}
    void Initialize(std::int32_t) override {}
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t*, std::int32_t*) override {
        return {};
    }
    void SetPower(std::int32_t) override {}
    void SetBrake(std::int32_t) override {}
    void SetReverser(std::int32_t) override {}
    void KeyDown(std::int32_t) override {}
    void KeyUp(std::int32_t) override {}
    void HornBlow(std::int32_t) override {}
    void DoorOpen() override {}
    void DoorClose() override {}
    void SetSignal(std::int32_t) override {}
    void SetBeaconData(const ats::BeaconData&) override {}
    void Reload() override {}
};

}  // namespace atshost
