#include "host/win32/GuardedCall.h"

#include <windows.h>

#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"

namespace atshost {

namespace {

volatile LONG guarding = 0;
DWORD guardedThread = 0;
Fault lastFault;
volatile LONG faulted = 0;

// Processor faults are caught first-chance, on the calling thread only; software exceptions are
// left to the plug-in's own handlers and, if none takes them, to the child's last chance.
LONG CALLBACK OnFirstChance(EXCEPTION_POINTERS* e) {
    if (!guarding || GetCurrentThreadId() != guardedThread) return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (!IsHardwareFault(r->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    lastFault = Fault{};
    lastFault.code = r->ExceptionCode;
    lastFault.address = reinterpret_cast<std::uintptr_t>(r->ExceptionAddress);
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
        lastFault.write = r->ExceptionInformation[0] == 1;
        lastFault.dataAddress = static_cast<std::uintptr_t>(r->ExceptionInformation[1]);
    }
    faulted = 1;
    guarding = 0;
#if defined(__x86_64__)
    e->ContextRecord->Rip = reinterpret_cast<DWORD64>(&ProbeRecover);
#else
    e->ContextRecord->Eip = reinterpret_cast<DWORD>(&ProbeRecover);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

CallOutcome GuardedCall(const void* fn, const void* args, std::uint32_t argBytes,
                        const std::string& call, const CallSettings& settings) {
    static const PVOID handler = AddVectoredExceptionHandler(1, OnFirstChance);
    (void)handler;
    CallOutcome o;
    o.call = call;
    o.r.x87ControlIn = settings.x87Control;
    o.r.mxcsrIn = settings.mxcsr;
#if defined(__x86_64__)
    o.r.fillIn = (static_cast<std::uint64_t>(settings.fill) << 32) | settings.fill;
#else
    o.r.fillIn = settings.fill;
#endif
    faulted = 0;
    guardedThread = GetCurrentThreadId();
    ChildSide::BeginCall(call.c_str());
    guarding = 1;
#if defined(__x86_64__)
    (void)argBytes;  // always the four argument registers
    ProbeCall(fn, static_cast<const std::uint64_t*>(args), &o.r);
#else
    ProbeCall(fn, args, argBytes, &o.r);
#endif
    guarding = 0;
    ChildSide::EndCall();
    if (faulted) {
        o.faulted = true;
        o.fault = lastFault;
    }
    return o;
}

std::string DescribeFault(const Fault& fault) {
    std::string text = FaultName(fault.code);
    if (fault.code == EXCEPTION_ACCESS_VIOLATION) {
        text +=
            std::string(fault.write ? " writing " : " reading ") + HexAddress(fault.dataAddress);
    }
    return text + " at " + CodeAddress(fault.address);
}

}  // namespace atshost
