/*
 * Forwards each host call to the global function of the same name and hands back what it returns,
 * except Reload, which goes to ats::RestoreLoadValues. The class keeps no state of its own, so
 * every LinkedPlugin object drives the one plug-in linked into the program.
 */
#include "host/linked/LinkedPlugin.h"

#include "abi/Exports.h"
#include "state/LoadValues.h"

namespace atshost {

// The leading :: is needed: without it the name would find this member function first, which would
// then call itself without end.
void LinkedPlugin::Load() { ::Load(); }
void LinkedPlugin::Dispose() { ::Dispose(); }
std::int32_t LinkedPlugin::GetPluginVersion() { return ::GetPluginVersion(); }
void LinkedPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) { ::SetVehicleSpec(spec); }
void LinkedPlugin::Initialize(std::int32_t position) { ::Initialize(position); }
ats::HandleCommand LinkedPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                        std::int32_t* sound) {
    return ::Elapse(vehicle, panel, sound);
}
void LinkedPlugin::SetPower(std::int32_t notch) { ::SetPower(notch); }
void LinkedPlugin::SetBrake(std::int32_t notch) { ::SetBrake(notch); }
void LinkedPlugin::SetReverser(std::int32_t position) { ::SetReverser(position); }
void LinkedPlugin::KeyDown(std::int32_t keyCode) { ::KeyDown(keyCode); }
void LinkedPlugin::KeyUp(std::int32_t keyCode) { ::KeyUp(keyCode); }
void LinkedPlugin::HornBlow(std::int32_t horn) { ::HornBlow(horn); }
void LinkedPlugin::DoorOpen() { ::DoorOpen(); }
void LinkedPlugin::DoorClose() { ::DoorClose(); }
void LinkedPlugin::SetSignal(std::int32_t signal) { ::SetSignal(signal); }
void LinkedPlugin::SetBeaconData(const ats::BeaconData& beacon) { ::SetBeaconData(beacon); }
void LinkedPlugin::Reload() { ats::RestoreLoadValues(); }

}  // namespace atshost
