// A small BVE 4 ATS plug-in with one deliberate fault, chosen by a FAULT_ macro at build time,
// for testing that the validator catches each fault and names it. Without a macro it is a
// correct plug-in.
#include <cstdint>

#include "plugin/HostRecords.h"

// The decorated variant is linked without --kill-at, so its names keep their @N.
#define EXPORT extern "C" __declspec(dllexport)

namespace {
std::int32_t power = 0;
volatile int spin = 1;
}  // namespace

EXPORT void __stdcall Load() {}
EXPORT void __stdcall Dispose() {}
EXPORT std::int32_t __stdcall GetPluginVersion() { return 0x20000; }
EXPORT void __stdcall SetVehicleSpec(ats::VehicleSpec) {}
EXPORT void __stdcall Initialize(std::int32_t) {}

EXPORT ats::HandleCommand __stdcall Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                           std::int32_t* sound) {
    panel[0] = power;
#ifdef FAULT_BAD_SOUND
    sound[0] = 5;  // no sound command
#else
    sound[0] = 2;
#endif
#ifdef FAULT_PAST_PANEL
    panel[256] = 1;  // one past the host's array
#endif
#ifdef FAULT_NAN_CRASH
    if (vehicle.speed != vehicle.speed) *static_cast<volatile std::int32_t*>(nullptr) = 1;
#endif
    return {0, vehicle.time > 0 ? power : 0, 0, 0};
}

#ifdef FAULT_CLOBBER_EBX
// Changes EBX behind the compiler's back, as hand-written assembly that forgets to save it does.
EXPORT void __stdcall SetPower(std::int32_t notch) {
    power = notch;
    asm volatile("movl $0x12345678, %%ebx" : : :);
}
#else
EXPORT void __stdcall SetPower(std::int32_t notch) { power = notch; }
#endif

EXPORT void __stdcall SetBrake(std::int32_t) {}
EXPORT void __stdcall SetReverser(std::int32_t) {}

#ifdef FAULT_WRONG_CONVENTION
EXPORT void __cdecl KeyDown(std::int32_t) {}  // leaves its 4 argument bytes on the stack
#else
EXPORT void __stdcall KeyDown(std::int32_t key) {
#ifdef FAULT_HANG
    if (key == -2147483647 - 1) {
        while (spin) {
        }
    }
#else
    (void)key;
#endif
}
#endif

EXPORT void __stdcall KeyUp(std::int32_t) {}
EXPORT void __stdcall HornBlow(std::int32_t) {}
EXPORT void __stdcall DoorOpen() {}
EXPORT void __stdcall DoorClose() {}
#ifndef FAULT_MISSING_EXPORT
EXPORT void __stdcall SetSignal(std::int32_t) {}
#endif
EXPORT void __stdcall SetBeaconData(ats::BeaconData) {}

extern "C" int __stdcall DllEntry(void*, unsigned long, void*) { return 1; }
