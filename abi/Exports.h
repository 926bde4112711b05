// The sixteen functions the host calls. In the 32-bit Windows DLL they follow the Windows API
// convention (the callee removes its arguments); built natively they are plain C functions with
// the same names, so tests and the stand-in host call exactly what the simulator calls.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"

// The DLL is optimised as a whole program, so the exports say that they are its entry points.
#if defined(_WIN32) && defined(__i386__)
#define ATS_CALL __attribute__((externally_visible)) __stdcall
#elif defined(_WIN32)
#define ATS_CALL __attribute__((externally_visible))
#else
#define ATS_CALL
#endif

extern "C" {

void ATS_CALL Load();
void ATS_CALL Dispose();
std::int32_t ATS_CALL GetPluginVersion();
void ATS_CALL SetVehicleSpec(ats::VehicleSpec spec);
void ATS_CALL Initialize(std::int32_t initialHandlePosition);
ats::HandleCommand ATS_CALL Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                   std::int32_t* sound);
void ATS_CALL SetPower(std::int32_t notch);
void ATS_CALL SetBrake(std::int32_t notch);
void ATS_CALL SetReverser(std::int32_t position);
void ATS_CALL KeyDown(std::int32_t keyCode);
void ATS_CALL KeyUp(std::int32_t keyCode);
void ATS_CALL HornBlow(std::int32_t horn);
void ATS_CALL DoorOpen();
void ATS_CALL DoorClose();
void ATS_CALL SetSignal(std::int32_t signal);
void ATS_CALL SetBeaconData(ats::BeaconData beacon);

}  // extern "C"
