// Sections: the guarded thread's state and the x64 argument area; taking over a fault (the
// probe's frame handler, the unhandled-exception filter, x64's stack overflow); after a call (the
// fault, the stack guard, the thread's block); the calls themselves; the descriptions.
#include "host/win32/GuardedCall.h"

#include <windows.h>

#include <cstring>

#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"
#include "host/win32/RecordCopies.h"
#include "host/win32/ThreadBlock.h"

namespace atshost {

namespace {

volatile LONG guarding = 0;
DWORD guardedThread = 0;
const void* guardedFn = nullptr;
Fault lastFault;
volatile LONG faulted = 0;
// The calling thread's block as the last call other than a frame's left it (or found it), which
// a frame's call is verified against.
ThreadBlock lastBlock;
// Where a thread's block holds its id (ClientId.UniqueThread), which GetCurrentThreadId reads.
#if defined(__x86_64__)
constexpr unsigned long kThreadIdInBlock = 0x48;
#else
constexpr unsigned long kThreadIdInBlock = 0x24;
#endif
// Pages kept between a restored guard page and the bottom of the stack besides the thread's
// guarantee: the first is never accessible, the other holds the overflow's own dispatch.
constexpr std::uintptr_t kStackGuardRoomPages = 2;

#if defined(__x86_64__)
// What the x64 convention makes of the argument area the 32-bit convention pushes: an integer
// in RCX, a record by the address of a copy the callee may change (kept apart, between
// canaries), and for Elapse the result address, a copy of the vehicle's state and the two arrays
// in RCX, RDX, R8 and R9.
struct X64Arguments {
    std::uint64_t registers[kProbeArgumentRegisters] = {};
    RecordCopy copy = RecordCopy::kOther;
    std::size_t recordBytes = 0;

    X64Arguments(const void* args, std::uint32_t argBytes) {
        auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        if (argBytes == ats::kExportArgBytes[ats::kElapse]) {
            const auto* e = static_cast<const ElapseArguments*>(args);
            copy = RecordCopy::kVehicle;
            recordBytes = sizeof e->vehicle;
            registers[0] = address(e->result);
            registers[1] = address(CopyRecord(copy, &e->vehicle, recordBytes));
            registers[2] = address(e->panel);
            registers[3] = address(e->sound);
        } else if (argBytes == ats::kStackSlotBytes) {
            std::uint32_t value = 0;
            std::memcpy(&value, args, sizeof value);
            registers[0] = value;
        } else if (argBytes > 0) {
            recordBytes = argBytes;
            registers[0] = address(CopyRecord(copy, args, argBytes));
        }
    }

    // After the call: whether the callee wrote around its record.
    void Verify(CallOutcome& o) const {
        o.recordWritten = recordBytes > 0 && !RecordIntact(copy, recordBytes, o.recordOffset);
        if (o.recordWritten) o.recordName = RecordName(copy, recordBytes);
    }
};
#endif

bool TakeOver(const EXCEPTION_RECORD* r, CONTEXT* context);

#if defined(__x86_64__)
// A stack overflow leaves the x64 dispatcher too little stack to walk the plug-in's frames
// (Wine raises it a page from the bottom whatever guarantee the thread asked for), so it ends
// the thread before any frame's handler runs: on x64 a stack overflow alone is taken over by a
// vectored handler, which runs before the walk, behind any vectored handler of the plug-in's.
LONG CALLBACK OnStackOverflow(EXCEPTION_POINTERS* e) {
    if (e->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    return TakeOver(e->ExceptionRecord, e->ContextRecord) ? EXCEPTION_CONTINUE_EXECUTION
                                                          : EXCEPTION_CONTINUE_SEARCH;
}
#endif

// Makes thread the one whose calls are guarded.
void Guard(DWORD thread) {
    if (guardedThread == thread) return;
    guardedThread = thread;
    TakeThreadBlock(lastBlock);
#if defined(__x86_64__)
    static const PVOID overflowHandler = AddVectoredExceptionHandler(0, OnStackOverflow);
    (void)overflowHandler;
#endif
}

// The calling thread's id as GetCurrentThreadId gives it, without a call into kernel32 on
// every frame.
DWORD CallingThread() {
    std::uintptr_t id;
#if defined(__x86_64__)
    asm("movq %%gs:%c1, %0" : "=r"(id) : "i"(kThreadIdInBlock));
#else
    asm("movl %%fs:%c1, %0" : "=r"(id) : "i"(kThreadIdInBlock));
#endif
    return static_cast<DWORD>(id);
}

// Whether address lies in a loaded module other than the one the called function is in: a
// system DLL the plug-in called, say. Asked of the memory manager, which takes no loader lock.
bool InAnotherModule(const void* address) {
    MEMORY_BASIC_INFORMATION at{}, called{};
    if (VirtualQuery(address, &at, sizeof at) == 0 || at.Type != MEM_IMAGE) return false;
    return VirtualQuery(guardedFn, &called, sizeof called) == 0 ||
           at.AllocationBase != called.AllocationBase;
}

// Whether a guarded call takes over a fault that reached the bottom of the call, past every
// handler of the plug-in's own: a processor fault on the calling thread, in the plug-in's code.
// Software exceptions are left to the child's last chance, and so is a fault inside another
// module the plug-in called (but a stack overflow, which strikes wherever the stack runs out):
// that module's own handlers have passed it by, and recovering here could leave one of its locks
// held (the loader's, a heap's), so the child ends at its last chance and a fresh one goes on.
// Taking over records the fault and resumes the thread at ProbeRecover.
bool TakeOver(const EXCEPTION_RECORD* r, CONTEXT* context) {
    if (!guarding || CallingThread() != guardedThread) return false;
    if ((r->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) return false;
    if (!IsHardwareFault(r->ExceptionCode)) return false;
    if (AddressIdentifies(r->ExceptionCode) && InAnotherModule(r->ExceptionAddress)) return false;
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
    context->Rip = reinterpret_cast<DWORD64>(&ProbeRecover);
#else
    context->Eip = reinterpret_cast<DWORD>(&ProbeRecover);
#endif
    return true;
}

// A stack overflow uses up the thread's guard page, and ProbeRecover leaves the stack's pages as
// they are: the thread's next overflow would find no guard page and end the thread (Wine) or the
// process (Windows) instead of raising a stack overflow that can be caught. So a guard page goes
// back just below the page in use, as the C runtime's _resetstkoflw does, provided that leaves
// the room the system keeps for handling an overflow below it.
void RestoreStackGuard() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const std::uintptr_t page = si.dwPageSize;
    volatile char here = 0;
    MEMORY_BASIC_INFORMATION stack{};
    if (VirtualQuery(const_cast<char*>(&here), &stack, sizeof stack) == 0) return;
    ULONG guarantee = 0;  // 0 asks for the thread's guarantee without changing it
    if (!SetThreadStackGuarantee(&guarantee)) guarantee = 0;
    const std::uintptr_t reserved = (guarantee + page - 1) / page * page;
    const std::uintptr_t lowest = reinterpret_cast<std::uintptr_t>(stack.AllocationBase) +
                                  reserved + kStackGuardRoomPages * page;
    const std::uintptr_t guard = (reinterpret_cast<std::uintptr_t>(&here) & ~(page - 1)) - page;
    if (guard < lowest) return;
    void* at = reinterpret_cast<void*>(guard);
    DWORD old = 0;
    if (VirtualAlloc(at, page, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
        VirtualProtect(at, page, PAGE_READWRITE | PAGE_GUARD, &old);
    }
}

}  // namespace

// The handler of the probe's frame (CallProbe.S, CallProbe64.S): the dispatcher reaches it after
// the handlers of every frame of the plug-in's, as it would reach a host's.
extern "C" EXCEPTION_DISPOSITION __cdecl ProbeFrameHandler(EXCEPTION_RECORD* record, void*,
                                                           CONTEXT* context, void*) {
    return TakeOver(record, context) ? ExceptionContinueExecution : ExceptionContinueSearch;
}

LONG RescueGuardedCall(EXCEPTION_POINTERS* e) {
    return TakeOver(e->ExceptionRecord, e->ContextRecord) ? EXCEPTION_CONTINUE_EXECUTION
                                                          : EXCEPTION_CONTINUE_SEARCH;
}

CallOutcome GuardedCall(const void* fn, const void* args, std::uint32_t argBytes, const char* call,
                        const CallSettings& settings) {
    CallOutcome o;
    o.call = call;
    GuardedCall(o, fn, args, argBytes, call, settings);
    return o;
}

namespace {

// After a call: the fault the handler caught, if it caught one.
void TakeFault(CallOutcome& o) {
    o.faulted = true;
    o.fault = lastFault;
    if (o.fault.code == EXCEPTION_STACK_OVERFLOW) RestoreStackGuard();
}

// After a call that returned and had its thread's block put back (repair): the damage as the
// call's fault.
void TakeDamage(CallOutcome& o, const ThreadBlock& before, const ThreadBlockRepair& repair) {
    if (!repair.damaged || o.faulted) return;
    o.faulted = true;
    o.fault = Fault{};
    o.fault.code = kThreadBlockDamaged;
    o.fault.found = DescribeRepair(before, repair);
}

// A frame's call that changed its thread's block: put back, and told as the call's fault. Apart
// from the frame's own path, which it would otherwise burden with the repair's record.
[[gnu::cold, gnu::noinline]] void FrameDamagedThreadBlock(CallOutcome& o) {
    ThreadBlockRepair repair;
    RepairThreadBlock(lastBlock, repair);
    guarding = 0;
    ChildSide::EndCall();
    if (faulted) TakeFault(o);
    TakeDamage(o, lastBlock, repair);
}

}  // namespace

void GuardedCall(CallOutcome& o, const void* fn, const void* args, std::uint32_t argBytes,
                 const char* call, const CallSettings& settings) {
    o.faulted = false;
    o.fault = Fault{};
    o.r.x87ControlIn = settings.x87Control;
    o.r.mxcsrIn = settings.mxcsr;
#if defined(__x86_64__)
    o.r.fillIn = (static_cast<std::uint64_t>(settings.fill) << 32) | settings.fill;
#else
    o.r.fillIn = settings.fill;
#endif
    faulted = 0;
    Guard(CallingThread());
    guardedFn = fn;
    ChildSide::BeginCall(call);
    // A lean call is made with the machine as it finds it (the 64-bit probe reads no settings or
    // fill for one), so a call that asks for settings or a fill is made in full.
    const bool asIs = settings.x87Control == 0 && settings.mxcsr == 0 && settings.fill == 0;
    probeLean = settings.lean && asIs ? 1 : 0;
    guarding = 1;
    ThreadBlockRepair repair;
#if defined(__x86_64__)
    const X64Arguments x64(args, argBytes);
    ProbeCall(fn, x64.registers, &o.r);
    RepairThreadBlock(lastBlock, repair);  // before anything that reads the block
    x64.Verify(o);
#else
    ProbeCall(fn, args, argBytes, &o.r);
    RepairThreadBlock(lastBlock, repair);
#endif
    guarding = 0;
    ChildSide::EndCall();
    if (faulted) TakeFault(o);
    TakeDamage(o, lastBlock, repair);
}

// As GuardedCall, storing only what changes from frame to frame: a frame's every store waits
// its turn behind the plug-in's own.
void GuardedElapse(CallOutcome& o, const void* fn, ats::HandleCommand* result,
                   const ats::VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
    o.faulted = false;
    faulted = 0;
    Guard(CallingThread());
    if (guardedFn != fn) guardedFn = fn;
    ChildSide::BeginCall(kElapseName, true);
    guarding = 1;
#if defined(__x86_64__)
    probeLean = 1;  // with the settings in effect and no fill, which a lean call takes
    // The plug-in's own copy of the state, which it may change; the canaries around it are
    // verified on the run's schedule.
    void* copy = VehicleCopy();
    std::memcpy(copy, &vehicle, sizeof vehicle);
    const std::uint64_t registers[kProbeArgumentRegisters] = {
        reinterpret_cast<std::uintptr_t>(result), reinterpret_cast<std::uintptr_t>(copy),
        reinterpret_cast<std::uintptr_t>(panel), reinterpret_cast<std::uintptr_t>(sound)};
    ProbeCall(fn, registers, &o.r);
#else
    ProbeElapse(fn, result, &vehicle, panel, sound, &o.r);
#endif
    // The part of the thread's block that a frame's call is verified against at once, before
    // anything that reads it; the rest on the run's schedule (VerifyFramesThreadBlock).
    if (!ThreadBlockCoreIntact(lastBlock)) [[unlikely]] {
        FrameDamagedThreadBlock(o);
        return;
    }
    guarding = 0;
    ChildSide::EndCall();
    if (faulted) TakeFault(o);
}

bool VerifyFramesThreadBlock(std::string& damage) {
    damage.clear();
    // Only the thread whose calls are guarded has a block taken to compare with.
    if (guardedThread == 0 || CallingThread() != guardedThread) return true;
    damage = ThreadBlockDamage(lastBlock);
    return damage.empty();
}

std::string DescribeFault(const Fault& fault) {
    if (fault.code == kThreadBlockDamaged) {
        return "damaged its thread's environment block (TEB), which the host's code reads too: " +
               fault.found;
    }
    std::string text = FaultName(fault.code);
    if (fault.code == EXCEPTION_ACCESS_VIOLATION) {
        text +=
            std::string(fault.write ? " writing " : " reading ") + HexAddress(fault.dataAddress);
    }
    return text + " at " + CodeAddress(fault.address);
}

std::string StackMistake(const CallOutcome& o, std::uint32_t argBytes) {
#if defined(__x86_64__)
    (void)argBytes;
    return "it returned with RSP moved by " + std::to_string(o.r.stackMoved) +
           " bytes (the x64 caller removes the arguments itself)";
#else
    return "it removed " + std::to_string(static_cast<std::int32_t>(o.r.bytesRemoved)) +
           " bytes of arguments from the stack, expected " + std::to_string(argBytes) +
           " (is it declared __stdcall?)";
#endif
}

}  // namespace atshost
