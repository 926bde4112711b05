// Calls a function of a loaded plug-in the way the simulator does, but watches the call from
// outside: a C++ call through a typed pointer lets the compiler restore the stack afterwards, so
// only a few lines of assembly can see how many argument bytes the callee really removed and
// whether it kept the registers the Windows convention says it must keep.
#pragma once

#if defined(__x86_64__)
// The x64 convention has a probe of its own, with the same names where it promises the same.
#include "host/win32/CallProbe64.h"
#else

#include <cstddef>
#include <cstdint>

#include "abi/HostRecords.h"

namespace atshost {

// Elapse's argument area as the simulator lays it out on the stack: the hidden address of the
// result area first, then the vehicle's state by value and the two arrays.
struct ElapseArguments {
    ats::HandleCommand* result;
    ats::VehicleState vehicle;
    std::int32_t* panel;
    std::int32_t* sound;
};
static_assert(sizeof(ElapseArguments) == 52);

// Filled by ProbeCall, except the two ...In fields, which the caller sets (0 keeps the settings
// in effect). CallProbe.S addresses the fields by these offsets.
struct ProbeResult {
    std::uint32_t eax;                 // the callee's 32-bit result
    std::uint32_t bytesRemoved;        // stack bytes the callee took off on return
    std::uint32_t ebx, esi, edi, ebp;  // as the callee left them
    std::uint32_t eflags;              // as the callee left them (the direction flag, say)
    std::uint32_t x87Control, x87Status, x87Tag, mxcsr;  // as the callee left them
    std::uint32_t x87ControlIn, mxcsrIn;                 // the settings to call with
    std::uint32_t x87ControlUsed, mxcsrUsed;             // the settings the call began with
    std::uint32_t fillIn;     // set by the caller: fills EAX, ECX, EDX and the stack below (0: no)
    std::uint32_t canaryHit;  // 1 + the word past the arguments the callee wrote first, or 0
};
static_assert(sizeof(ProbeResult) == 68);
static_assert(offsetof(ProbeResult, fillIn) == 60);
static_assert(offsetof(ProbeResult, canaryHit) == 64);
static_assert(offsetof(ProbeResult, eflags) == 24);
static_assert(offsetof(ProbeResult, x87Control) == 28);
static_assert(offsetof(ProbeResult, mxcsr) == 40);
static_assert(offsetof(ProbeResult, x87ControlIn) == 44);
static_assert(offsetof(ProbeResult, mxcsrIn) == 48);
static_assert(offsetof(ProbeResult, x87ControlUsed) == 52);
static_assert(offsetof(ProbeResult, mxcsrUsed) == 56);

inline constexpr std::uint32_t kProbeCanaryWords = 16;  // past the arguments, in CallProbe.S
inline constexpr std::uint32_t kDirectionFlag = 1u << 10;
inline constexpr std::uint32_t kX87TagEmpty = 0xFFFF;  // every register of the x87 stack empty

// The values the probe puts into EBX, ESI, EDI and EBP before the call.
inline constexpr std::uint32_t kProbeEbx = 0xB0B0B0B1u;
inline constexpr std::uint32_t kProbeEsi = 0x51515152u;
inline constexpr std::uint32_t kProbeEdi = 0xD1D1D1D2u;
inline constexpr std::uint32_t kProbeEbp = 0xEBEBEBE0u;

extern "C" {
// Set by the caller before ProbeCall: 1 makes the call lean, recording only eax and bytesRemoved
// and leaving the other fields of the result as they were. A lean caller
// keeps its own MXCSR from call to call: a lean call puts back the one an earlier call found
// rather than reading it again. (Kept out of ProbeResult so that the frames below the caller,
// which a plug-in reading stack it never wrote sees, stay as they are.)
extern std::uint32_t probeLean;

// Resumes a ProbeCall whose callee faulted: an exception handler sets the faulting thread's
// instruction pointer here, and ProbeCall returns to its caller with *out's results unfilled.
void ProbeRecover();

// Pushes argBytes (a multiple of 4) bytes from args as the argument area, first byte at the
// lowest address, and calls fn with them.
void __cdecl ProbeCall(const void* fn, const void* args, std::uint32_t argBytes, ProbeResult* out);

// ProbeCall with Elapse's argument area (an ElapseArguments) laid out from its parts, so that the
// vehicle's state is copied once, from *vehicle straight onto the stack, as a run's every frame
// wants it. Always lean, whatever probeLean says, with the floating-point settings in effect and
// no fill: out's ...In fields and fillIn are not read.
void __cdecl ProbeElapse(const void* fn, ats::HandleCommand* result,
                         const ats::VehicleState* vehicle, std::int32_t* panel, std::int32_t* sound,
                         ProbeResult* out);
}
static_assert(sizeof(ats::VehicleState) == 40);  // VEHICLE_WORDS in CallProbe.S

inline bool KeptRegisters(const ProbeResult& r) {
    return r.ebx == kProbeEbx && r.esi == kProbeEsi && r.edi == kProbeEdi && r.ebp == kProbeEbp;
}

}  // namespace atshost

#endif  // !__x86_64__
