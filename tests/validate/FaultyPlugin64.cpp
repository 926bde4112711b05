// A small 64-bit plug-in with at most one deliberate fault, chosen by a FAULT_ definition, for the
// tests of the x64 call checks: SetPower changes RBX (FAULT_CLOBBER_RBX) or XMM6
// (FAULT_CLOBBER_XMM6), both of which the x64 convention says a callee must keep, or writes its
// caller's stack just above the 32 bytes of home space it owns (FAULT_WRITES_CALLER_STACK); or
// Elapse returns with 16 bytes of its caller's stack removed, as a 32-bit stdcall habit would
// (FAULT_ELAPSE_MOVES_RSP); or Elapse writes the 8 bytes past the 40-byte vehicle state it was
// passed by address, as a plug-in built with a larger record does (FAULT_PAST_VEHICLE).
#include <cstdint>

#include "abi/HostRecords.h"

#if defined(FAULT_CLOBBER_RBX) || defined(FAULT_CLOBBER_XMM6) || defined(FAULT_WRITES_CALLER_STACK)
// Written in assembly: a compiler keeps a register it is told the code changes.
extern "C" void SetPower(std::int32_t);
asm(".globl SetPower\n"
    "SetPower:\n"
#if defined(FAULT_CLOBBER_RBX)
    "    xorl %ebx, %ebx\n"
#elif defined(FAULT_CLOBBER_XMM6)
    "    xorps %xmm6, %xmm6\n"
#else
    // 0(%rsp) is the return address, 8 to 39 the home space.
    "    movq $0, 40(%rsp)\n"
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
#if defined(FAULT_ELAPSE_MOVES_RSP) || defined(FAULT_PAST_VEHICLE)
}
// RCX holds the address of the result, which goes back in RAX.
extern "C" ats::HandleCommand Elapse(ats::VehicleState, std::int32_t*, std::int32_t*);
asm(".globl Elapse\n"
    "Elapse:\n"
    "    movq $0, (%rcx)\n"
    "    movq $0, 8(%rcx)\n"
    "    movq %rcx, %rax\n"
#if defined(FAULT_PAST_VEHICLE)
    // RDX holds the address of the caller's copy of the vehicle's state.
    "    movq $1, 40(%rdx)\n"
    "    ret\n");
#else
    "    ret $16\n");
#endif
extern "C" {
#else
ats::HandleCommand Elapse(ats::VehicleState, std::int32_t* panel, std::int32_t* sound) {
    panel[0] = 0;
    sound[0] = ats::kSoundStop;
    return {0, 0, 0, 0};
}
#endif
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
