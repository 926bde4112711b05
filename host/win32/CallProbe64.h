// The x64 counterpart of CallProbe.h, with the same names where the two conventions promise the
// same (CallProbe.h includes this file in a 64-bit build): calls a function of a loaded 64-bit
// plug-in the way a 64-bit simulator does (the Microsoft x64 convention) and watches the call from
// outside. A typed C++ call would let the compiler restore what the callee broke, so a few lines of
// assembly set known values into every register the convention says a callee must keep, make the
// call with the stack as the convention lays it out, and record what the callee left behind.
//
// The convention, as the probe checks it: the first four integer or pointer arguments travel in
// RCX, RDX, R8 and R9 (a record of more than 8 bytes by the address of a copy the caller made);
// the caller leaves 32 bytes of home space for them above the return address, with the stack
// aligned to 16 bytes at the call; the callee keeps RBX, RBP, RDI, RSI, RSP, R12 to R15 and
// XMM6 to XMM15, returns with the direction flag clear and removes no arguments; a 16-byte
// result goes to the address the caller passes as a hidden first argument, and that address
// comes back in RAX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/HostRecords.h"

namespace atshost {

// Elapse's arguments, as for the 32-bit probe; GuardedCall hands them over in registers, the
// vehicle's state by the address of a copy.
struct ElapseArguments {
    ats::HandleCommand* result;
    ats::VehicleState vehicle;
    std::int32_t* panel;
    std::int32_t* sound;
};

inline constexpr int kProbeArgumentRegisters = 4;  // RCX, RDX, R8, R9
inline constexpr int kProbeKeptRegisters = 8;      // RBX, RBP, RDI, RSI, R12, R13, R14, R15
inline constexpr const char* kProbeKeptRegisterNames[kProbeKeptRegisters] = {
    "RBX", "RBP", "RDI", "RSI", "R12", "R13", "R14", "R15"};
inline constexpr int kProbeKeptXmm = 10;  // XMM6 to XMM15
inline constexpr int kProbeFirstKeptXmm = 6;
inline constexpr std::uint32_t kProbeCanaryWords = 16;  // above the home space, in CallProbe64.S
inline constexpr std::uint32_t kProbeHomeBytes = 32;
inline constexpr std::uint32_t kProbeReturnAddressBytes = 8;
inline constexpr std::uint32_t kDirectionFlag = 1u << 10;
inline constexpr std::uint32_t kX87TagEmpty = 0xFFFF;  // every register of the x87 stack empty

// The registers a callee must keep, in the order above; each XMM register as two 64-bit halves,
// low half first.
struct ProbeKept {
    std::uint64_t gpr[kProbeKeptRegisters];
    std::uint64_t xmm[kProbeKeptXmm][2];
};
static_assert(sizeof(ProbeKept) == 224);

// Filled by ProbeCall, except the three ...In fields, which the caller sets (0 keeps the
// settings in effect, or no fill).
struct ProbeResult {
    std::uint64_t rax;        // the callee's result: a pointer, say
    std::int64_t stackMoved;  // RSP after the return minus RSP before the call; 0 when kept
    std::uint32_t eflags;     // RFLAGS as the callee left them (the direction flag, say)
    std::uint32_t eax;        // RAX's low half: a 32-bit result
    std::uint32_t x87Control, x87Status, x87Tag, mxcsr;  // as the callee left them
    std::uint32_t x87ControlIn, mxcsrIn;                 // the settings to call with
    std::uint32_t x87ControlUsed, mxcsrUsed;             // the settings the call began with
    std::uint64_t fillIn;         // fills RAX, R10, R11 and the stack below the call (0: no)
    std::uint32_t canaryHit;      // 1 + the canary word above the home space written first, or 0
    std::uint32_t callAlignment;  // RSP modulo 16 at the call instruction: 0 as the convention says
    ProbeKept kept;               // as the callee left them
};
// CallProbe64.S writes these offsets.
static_assert(offsetof(ProbeResult, rax) == 0);
static_assert(offsetof(ProbeResult, stackMoved) == 8);
static_assert(offsetof(ProbeResult, eflags) == 16);
static_assert(offsetof(ProbeResult, eax) == 20);
static_assert(offsetof(ProbeResult, x87Control) == 24);
static_assert(offsetof(ProbeResult, mxcsr) == 36);
static_assert(offsetof(ProbeResult, x87ControlIn) == 40);
static_assert(offsetof(ProbeResult, mxcsrIn) == 44);
static_assert(offsetof(ProbeResult, x87ControlUsed) == 48);
static_assert(offsetof(ProbeResult, mxcsrUsed) == 52);
static_assert(offsetof(ProbeResult, fillIn) == 56);
static_assert(offsetof(ProbeResult, canaryHit) == 64);
static_assert(offsetof(ProbeResult, callAlignment) == 68);
static_assert(offsetof(ProbeResult, kept) == 72);

extern "C" {
// Set by the caller before ProbeCall: 1 makes the call lean, recording only rax, eax and
// stackMoved and leaving the other fields of the result as they were. A lean call is made with
// the floating-point settings in effect, no fill and no markers (the ...In fields are not read),
// and a lean caller keeps its own MXCSR from call to call (as for the 32-bit probe).
extern std::uint32_t probeLean;

// The values the probe loads into the kept registers before each call.
extern const ProbeKept kProbeMarkers;

// Loads registers[0] to [3] into RCX, RDX, R8 and R9 and (unless lean) the markers into the kept
// registers, calls fn with 32 bytes of home space and a 16-byte aligned stack, clears the
// direction flag first, and fills *out. A fault inside fn is resumed at ProbeRecover, which
// returns from ProbeCall with *out's results left unfilled.
void ProbeCall(const void* fn, const std::uint64_t* registers, ProbeResult* out);
void ProbeRecover();
}

// The kept registers the callee changed, as "RBX XMM6", or empty when it kept them all.
inline std::string ChangedRegisters(const ProbeResult& r) {
    std::string changed;
    for (int i = 0; i < kProbeKeptRegisters; ++i) {
        if (r.kept.gpr[i] != kProbeMarkers.gpr[i]) {
            changed += std::string(" ") + kProbeKeptRegisterNames[i];
        }
    }
    for (int i = 0; i < kProbeKeptXmm; ++i) {
        if (r.kept.xmm[i][0] != kProbeMarkers.xmm[i][0] ||
            r.kept.xmm[i][1] != kProbeMarkers.xmm[i][1]) {
            changed += " XMM" + std::to_string(kProbeFirstKeptXmm + i);
        }
    }
    return changed.empty() ? changed : changed.substr(1);
}

}  // namespace atshost
