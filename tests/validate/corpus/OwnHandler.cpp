// An ordinary correct plug-in that handles an access violation of its own with a frame-based
// handler, as MSVC's __try/__except does: on every frame it reads a word through a pointer that
// may be bad (here it always is) and takes a fallback value when the read faults. The handler is
// registered on the thread's handler chain (32-bit: FS:[0]) or named in the unwind data of the
// function (64-bit), written by hand as a plug-in author would without MSVC. In a simulator the
// fault never leaves the plug-in; atshost validate and atshost run must give exit status 0 on both
// machines.
#include <windows.h>

#include <cstdint>

#include "ats_plugin.h"

// *address, or fallback when the address cannot be read.
extern "C" int ReadOr(const volatile int* address, int fallback);
// Where ReadOr goes on after its handler met the fault.
extern "C" void ReadOrDone();

#if defined(__x86_64__)
asm(R"(
    .text
    .globl ReadOr
    .def ReadOr; .scl 2; .type 32; .endef
    .seh_proc ReadOr
ReadOr:
    .seh_handler ReadOrHandler, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movl (%rcx), %eax
    .globl ReadOrDone
ReadOrDone:
    nop
    addq $40, %rsp
    ret
    .seh_endproc
)");
#else
asm(R"(
    .text
    .globl _ReadOr
_ReadOr:
    pushl %ebp
    movl %esp, %ebp
    pushl $_ReadOrHandler
    pushl %fs:0
    movl %esp, %fs:0
    movl 8(%ebp), %eax
    movl (%eax), %eax
    .globl _ReadOrDone
_ReadOrDone:
    popl %ecx
    movl %ecx, %fs:0
    addl $4, %esp
    popl %ebp
    ret
)");
#endif

// The handler of ReadOr's frame: an access violation there resumes after the read with the
// fallback as its result; anything else is not its business.
extern "C" EXCEPTION_DISPOSITION __cdecl ReadOrHandler(EXCEPTION_RECORD* record, void*,
                                                       CONTEXT* context, void*) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
        return ExceptionContinueSearch;
    }
#if defined(__x86_64__)
    context->Rax = static_cast<DWORD>(context->Rdx);  // the fallback, still in EDX
    context->Rip = reinterpret_cast<DWORD64>(&ReadOrDone);
#else
    context->Eax = *reinterpret_cast<const DWORD*>(context->Ebp + 12);  // the fallback
    context->Eip = reinterpret_cast<DWORD>(&ReadOrDone);
#endif
    return ExceptionContinueExecution;
}

namespace {
std::int32_t power, brake, reverser;
// A calibration table the plug-in would have read from a file; it was never loaded.
const volatile int* calibration = reinterpret_cast<const volatile int*>(16);
}  // namespace

void ATS_CALL Load() {}
void ATS_CALL Dispose() {}
std::int32_t ATS_CALL GetPluginVersion() { return ATS_VERSION; }
void ATS_CALL SetVehicleSpec(AtsVehicleSpec) {}
void ATS_CALL Initialize(std::int32_t) {}
AtsHandles ATS_CALL Elapse(AtsVehicleState, std::int32_t* panel, std::int32_t* sound) {
    panel[0] = ReadOr(calibration, 7);
    sound[0] = ATS_SOUND_CONTINUE;
    return {brake, power, reverser, ATS_CONSTANT_SPEED_CONTINUE};
}
void ATS_CALL SetPower(std::int32_t notch) { power = notch; }
void ATS_CALL SetBrake(std::int32_t notch) { brake = notch; }
void ATS_CALL SetReverser(std::int32_t position) { reverser = position; }
void ATS_CALL KeyDown(std::int32_t) {}
void ATS_CALL KeyUp(std::int32_t) {}
void ATS_CALL HornBlow(std::int32_t) {}
void ATS_CALL DoorOpen() {}
void ATS_CALL DoorClose() {}
void ATS_CALL SetSignal(std::int32_t) {}
void ATS_CALL SetBeaconData(AtsBeaconData) {}
