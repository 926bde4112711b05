// A small 64-bit plug-in with at most one deliberate fault, chosen by a FAULT_ definition, for the
// tests of the x64 call checks: SetPower changes RBX (FAULT_CLOBBER_RBX) or XMM6
// (FAULT_CLOBBER_XMM6), both of which the x64 convention says a callee must keep.
#include <cstdint>

#include "plugin/HostRecords.h"

#if defined(FAULT_CLOBBER_RBX) || defined(FAULT_CLOBBER_XMM6)
// Written in assembly: a compiler keeps a register it is told the code changes.
extern "C" void SetPower(std::int32_t);
asm(".globl SetPower\n"
    "SetPower:\n"
#ifdef FAULT_CLOBBER_RBX
    "    xorl %ebx, %ebx\n"
#else
    "    xorps %xmm6, %xmm6\n"
#endif
    "    ret\n");
#else
extern "C" void SetPower(std::int32_t) {}
#endif

extern "C" {
int DllEntry(void*, unsigned long, void*) { return 1; }
void Load() {}
void Dispose() {}
std::int32_t GetPluginVersion() { return ats::kInterfaceVersion; }
void SetVehicleSpec(ats::VehicleSpec) {}
void Initialize(std::int32_t) {}
ats::HandleCommand Elapse(ats::VehicleState, std::int32_t* panel, std::int32_t* sound) {
    panel[0] = 0;
    sound[0] = ats::kSoundStop;
    return {0, 0, 0, 0};
}
void SetBrake(std::int32_t) {}
void SetReverser(std::int32_t) {}
void KeyDown(std::int32_t) {}
void KeyUp(std::int32_t) {}
void HornBlow(std::int32_t) {}
void DoorOpen() {}
void DoorClose() {}
void SetSignal(std::int32_t) {}
void SetBeaconData(ats::BeaconData) {}
}
