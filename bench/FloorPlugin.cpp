// The floor the plug-in's Elapse is measured against: a DLL built with the plug-in's own flags
// whose Elapse, written by hand for each machine (bench/FloorElapse32.S, bench/FloorElapse64.S),
// makes only the stores and resets every frame must make, over a state laid out as the outputs.
// The other fifteen exports do nothing.
#include "abi/Exports.h"

extern "C" __attribute__((externally_visible)) int __stdcall DllEntry(void*, unsigned long, void*) {
    return 1;
}

void ATS_CALL Load() {}
void ATS_CALL Dispose() {}
std::int32_t ATS_CALL GetPluginVersion() { return ats::kInterfaceVersion; }
void ATS_CALL SetVehicleSpec(ats::VehicleSpec) {}
void ATS_CALL Initialize(std::int32_t) {}
void ATS_CALL SetPower(std::int32_t) {}
void ATS_CALL SetBrake(std::int32_t) {}
void ATS_CALL SetReverser(std::int32_t) {}
void ATS_CALL KeyDown(std::int32_t) {}
void ATS_CALL KeyUp(std::int32_t) {}
void ATS_CALL HornBlow(std::int32_t) {}
void ATS_CALL DoorOpen() {}
void ATS_CALL DoorClose() {}
void ATS_CALL SetSignal(std::int32_t) {}
void ATS_CALL SetBeaconData(ats::BeaconData) {}
