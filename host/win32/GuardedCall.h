// One call into a plug-in that survives the plug-in: a processor fault in its code (an access
// violation, a floating-point trap, ...) that the plug-in's own handlers leave alone is caught at
// the bottom of the call, by the handler of the probe's frame, as a host's own handler would meet
// it; the call is abandoned and the fault is returned. A call that never returns is named to the
// supervisor through the child's status block. A fault inside another DLL the plug-in called is
// left to that DLL's own handlers and then to the child's last chance. Used by everything that
// calls a loaded plug-in.
#pragma once

#include <cstdint>
#include <string>

#include "host/win32/CallProbe.h"

namespace atshost {

struct Fault {
    std::uint32_t code = 0;
    std::uintptr_t address = 0;      // of the faulting instruction (0: not known)
    std::uintptr_t dataAddress = 0;  // for an access violation
    bool write = false;
    // For a write that no fault stopped, found after the call by what it changed: where it was
    // found ("the guard page after the array was made accessible during the call").
    std::string found;
};

struct CallOutcome {
    std::string call;  // the call as a person reads it, arguments included
    bool faulted = false;
    Fault fault;
    ProbeResult r{};
    // x64, a call with a record passed by address: the first byte written around the copy, from
    // the record's start (host/win32/RecordCopies.h), in recordOffset, and the record's name.
    bool recordWritten = false;
    long recordOffset = 0;
    std::string recordName;
};

// The machine as a call finds it; 0 leaves each as it is.
struct CallSettings {
    std::uint32_t x87Control = 0;  // the x87 control word
    std::uint32_t mxcsr = 0;
    std::uint32_t fill = 0;  // the pattern in the scratch registers and the stack below
    // Records only the result, the stack and faults (probeLean), for a caller that looks
    // at nothing else, as a run does on every frame.
    bool lean = false;
};

// Calls fn with argBytes bytes of args as its stack arguments; call names it in the status block
// and in the outcome. The 64-bit build passes the same argument area the x64 way: an integer in
// RCX, a record by the address of a copy, Elapse's ElapseArguments in RCX, RDX, R8 and R9.
CallOutcome GuardedCall(const void* fn, const void* args, std::uint32_t argBytes, const char* call,
                        const CallSettings& settings = {});
// The same into an outcome kept from call to call, for a caller that makes many calls, as a run
// does on every frame: a fresh outcome clears its whole record (over 300 bytes on x64) each time.
// What the call does not record (all but the result, the stack and faults for a lean call) keeps
// the value it had, and so does o.call: the caller names its calls itself (copying the name into
// a string on every frame cost more than the guard's own checks).
void GuardedCall(CallOutcome& o, const void* fn, const void* args, std::uint32_t argBytes,
                 const char* call, const CallSettings& settings);

// Elapse as a run calls it on every frame: lean, with the floating-point settings in effect and
// no fill, named kElapseName (a lasting name), the arguments given by their parts so that the
// vehicle's state is copied once, into the argument area (32-bit) or the copy the plug-in gets
// (x64). o.fault is set only when the call faults.
inline constexpr const char kElapseName[] = "Elapse";
void GuardedElapse(CallOutcome& o, const void* fn, ats::HandleCommand* result,
                   const ats::VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound);

// Whether the call left the stack as its convention says (32-bit: it removed exactly argBytes;
// x64: RSP is back where it was), and, when not, what it did for a message.
inline bool KeptStack(const CallOutcome& o, std::uint32_t argBytes) {
#if defined(__x86_64__)
    (void)argBytes;
    return o.r.stackMoved == 0;
#else
    return o.r.bytesRemoved == argBytes;
#endif
}
std::string StackMistake(const CallOutcome& o, std::uint32_t argBytes);

// For the unhandled-exception filter: takes over a fault of a guarded call that no frame's
// handler met (the plug-in broke the handler chain, or a 64-bit plug-in's code has no unwind data
// for its frame) as the probe's frame would have; EXCEPTION_CONTINUE_SEARCH if it is not one.
long RescueGuardedCall(struct _EXCEPTION_POINTERS* e);

// "access violation writing 0x00000000 at 0x6A801234 (plugin.dll+0x1234)".
std::string DescribeFault(const Fault& fault);

// For a run's schedule: whether the frames since the last other call left the calling thread's
// environment block as it was (GuardedElapse verifies only its core on every frame); when not,
// what changed, which is put back.
bool VerifyFramesThreadBlock(std::string& damage);

}  // namespace atshost
