// A small plug-in for the recorder's tests, for both machines. Each Elapse shows its count in
// panel slot 0 and plays sound 0 once. Built with TEST_FAULT_AT=N it faults (writes through a
// null pointer) on its Nth Elapse, or with TEST_END_PROCESS as well ends the process there, as
// a crash that no handler sees does; with TEST_NO_VERSION it exports no GetPluginVersion.
#include <windows.h>

#include <cstdint>

#include "abi/HostRecords.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {
std::int32_t elapses = 0;
}  // namespace

EXPORT void __stdcall Load() {}
EXPORT void __stdcall Dispose() {}
#ifndef TEST_NO_VERSION
EXPORT std::int32_t __stdcall GetPluginVersion() { return ats::kInterfaceVersion; }
#endif
EXPORT void __stdcall SetVehicleSpec(ats::VehicleSpec) {}
EXPORT void __stdcall Initialize(std::int32_t) {}
EXPORT ats::HandleCommand __stdcall Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                           std::int32_t* sound) {
    ++elapses;
    panel[1] = vehicle.time;
#ifdef TEST_FAULT_AT
    if (elapses == TEST_FAULT_AT) {
#ifdef TEST_END_PROCESS
        TerminateProcess(GetCurrentProcess(), 3);
#endif
        *static_cast<volatile std::int32_t*>(nullptr) = vehicle.time;
    }
#endif
    panel[0] = elapses;
    sound[0] = ats::kSoundPlayOnce;
    return {0, 0, 0, ats::kConstantSpeedContinue};
}
EXPORT void __stdcall SetPower(std::int32_t) {}
EXPORT void __stdcall SetBrake(std::int32_t) {}
EXPORT void __stdcall SetReverser(std::int32_t) {}
EXPORT void __stdcall KeyDown(std::int32_t) {}
EXPORT void __stdcall KeyUp(std::int32_t) {}
EXPORT void __stdcall HornBlow(std::int32_t) {}
EXPORT void __stdcall DoorOpen() {}
EXPORT void __stdcall DoorClose() {}
EXPORT void __stdcall SetSignal(std::int32_t) {}
EXPORT void __stdcall SetBeaconData(ats::BeaconData) {}

extern "C" int __stdcall DllEntry(void*, unsigned long, void*) { return 1; }
