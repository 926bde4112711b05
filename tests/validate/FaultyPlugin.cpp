// A small BVE 4 ATS plug-in with one deliberate fault, chosen by a FAULT_ macro at build time,
// for testing that the validator catches each fault and names it. Without a macro it is a
// correct plug-in.
#include <cstdint>

#include "plugin/HostRecords.h"

#if defined(FAULT_EXIT_PROCESS) || defined(FAULT_EXIT_THREAD) || defined(FAULT_THREAD_CRASH) || \
    defined(FAULT_NONCONTINUABLE)
#include <windows.h>
#endif

// The decorated variant is linked without --kill-at, so its names keep their @N.
#define EXPORT extern "C" __declspec(dllexport)

namespace {
std::int32_t power = 0;
volatile int spin = 1;

#ifdef FAULT_THREAD_CRASH
DWORD WINAPI CrashLater(void*) {
    Sleep(20);
    *static_cast<volatile std::int32_t*>(nullptr) = 1;
    return 0;
}
#endif
}  // namespace

EXPORT void __stdcall Load() {}
EXPORT void __stdcall Dispose() {}
EXPORT std::int32_t __stdcall GetPluginVersion() {
#ifdef FAULT_EXIT_THREAD
    ExitThread(0);  // takes the host's own thread with it
#endif
    return 0x20000;
}
EXPORT void __stdcall SetVehicleSpec(ats::VehicleSpec) {}
EXPORT void __stdcall Initialize(std::int32_t) {}

EXPORT ats::HandleCommand __stdcall Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                           std::int32_t* sound) {
#ifdef FAULT_EXIT_PROCESS
    ExitProcess(0);  // ends the simulator with it, with a status that reads as success
#endif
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
#ifdef FAULT_GARBAGE_ESP
    // A stack pointer the host cannot use: the return faults where nothing can catch it.
    if (vehicle.time == 0) asm volatile("movl $0x00000010, %%esp" : : : "memory");
#endif
    return {0, vehicle.time > 0 ? power : 0, 0, 0};
}

#ifdef FAULT_CLOBBER_EBX
// Changes EBX behind the compiler's back, as hand-written assembly that forgets to save it does.
EXPORT void __stdcall SetPower(std::int32_t notch) {
    power = notch;
    asm volatile("movl $0x12345678, %%ebx" : : :);
}
#elif defined(FAULT_DIRECTION_FLAG)
// Leaves the direction flag set, as hand-written string code that forgets cld does.
EXPORT void __stdcall SetPower(std::int32_t notch) {
    power = notch;
    asm volatile("std" : : : "cc");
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
#elif defined(FAULT_THREAD_CRASH)
    static bool started = false;
    if (!started) CloseHandle(CreateThread(nullptr, 0, CrashLater, nullptr, 0, nullptr));
    started = true;
    (void)key;
#elif defined(FAULT_NONCONTINUABLE)
    // What a Visual C++ throw raises when nothing catches it.
    if (key == 1) RaiseException(0xE06D7363u, EXCEPTION_NONCONTINUABLE, 0, nullptr);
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

extern "C" int __stdcall DllEntry(void*, unsigned long reason, void*) {
#ifdef FAULT_DLLMAIN_HANG
    if (reason == 1) {
        while (spin) {
        }
    }
#endif
    (void)reason;
    return 1;
}
