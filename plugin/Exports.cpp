#include "abi/Exports.h"

#include "plugin/Inputs.h"
#include "plugin/KeyDispatch.h"
#include "supervision/FrameCycle.h"

using namespace ats;

// Load, Dispose, HornBlow, SetSignal and SetBeaconData are exported because the host looks for
// all sixteen; they have nothing to do.
void ATS_CALL Load() {}
void ATS_CALL Dispose() {}
std::int32_t ATS_CALL GetPluginVersion() { return kInterfaceVersion; }
void ATS_CALL SetVehicleSpec(VehicleSpec spec) { RecordVehicleSpec(spec); }
void ATS_CALL Initialize(std::int32_t initialHandlePosition) { StartRun(initialHandlePosition); }
// The panel and sound arrays are the host's, never anything else Elapse touches (restrict): told
// so, the compiler copies the state's runs of panel slots and one-shot commands in wide moves.
[[gnu::flatten]] HandleCommand ATS_CALL Elapse(VehicleState vehicle, std::int32_t* __restrict panel,
                                               std::int32_t* __restrict sound) {
    return RunFrame(vehicle, panel, sound);
}
void ATS_CALL SetPower(std::int32_t notch) { RecordPower(notch); }
void ATS_CALL SetBrake(std::int32_t notch) { RecordBrake(notch); }
void ATS_CALL SetReverser(std::int32_t position) { RecordReverser(position); }
void ATS_CALL KeyDown(std::int32_t keyCode) { PressKey(keyCode); }
void ATS_CALL KeyUp(std::int32_t keyCode) { ReleaseKey(keyCode); }
void ATS_CALL HornBlow(std::int32_t) {}
void ATS_CALL DoorOpen() { RecordDoorsOpen(); }
void ATS_CALL DoorClose() { RecordDoorsClosed(); }
void ATS_CALL SetSignal(std::int32_t) {}
void ATS_CALL SetBeaconData(BeaconData) {}
