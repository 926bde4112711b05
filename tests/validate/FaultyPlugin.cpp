// A small BVE 4 ATS plug-in with one deliberate fault, chosen by a FAULT_ macro at build time,
// for testing that the validator catches each fault and names it. Without a macro it is a
// correct plug-in.
#include <cstdint>

#include "abi/HostRecords.h"

#if defined(FAULT_EXIT_PROCESS) || defined(FAULT_EXIT_THREAD) || defined(FAULT_THREAD_CRASH) || \
    defined(FAULT_NONCONTINUABLE) || defined(FAULT_THREAD_LOCAL) ||                             \
    defined(FAULT_THREAD_UNTIL_DISPOSE) || defined(FAULT_LEFT_THREAD) ||                        \
    defined(FAULT_THREAD_CRASH_AT_END) || defined(FAULT_NONE_PROBES_POINTER) ||                 \
    defined(FAULT_IN_SYSTEM_DLL) || defined(FAULT_BUSY_THREAD) ||                               \
    defined(FAULT_VECTORED_UNPROTECT) || defined(FAULT_DETACHED_CHILD) ||                       \
    defined(FAULT_ENDS_PARENT) || defined(FAULT_SLOW_CALLS) || defined(FAULT_PRINTS_FORGERY) || \
    defined(FAULT_WRITES_FILES) || defined(FAULT_TLS_CALLBACK_CRASH)
#include <windows.h>
#endif
#ifdef FAULT_ENDS_PARENT
#include <tlhelp32.h>
#endif

#ifdef FAULT_NO_EXPORTS
#define EXPORT extern "C"
#else
// The decorated variant is linked without --kill-at, so its names keep their @N.
#define EXPORT extern "C" __declspec(dllexport)
#endif

#ifdef FAULT_MISSING_RUNTIME
// Provided by a runtime DLL that is not there, as a MinGW build without -static-libgcc needs.
extern "C" int __stdcall RuntimeHelper(int);
#endif

namespace {
std::int32_t power = 0;
volatile int spin = 1;
#ifdef FAULT_KEEPS_ARRAYS
std::int32_t* keptPanel = nullptr;
#endif
#ifdef FAULT_THREAD_LOCAL
DWORD loadThread = 0;
#endif
#if defined(FAULT_THREAD_UNTIL_DISPOSE) || defined(FAULT_LEFT_THREAD)
volatile LONG stop = 0;
HANDLE worker = nullptr;
DWORD WINAPI Work(void*) {
    while (!stop) Sleep(1);
    return 0;
}
#endif

void* self = nullptr;  // this DLL, as its entry point was told

#ifdef FAULT_VECTORED_UNPROTECT
// A handler of its own ahead of every other, which makes the page of any access violation
// writable and goes on: its writes past the host's arrays never fault.
PVOID unprotector = nullptr;
LONG CALLBACK MakeWritable(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    DWORD old = 0;
    if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2 ||
        !VirtualProtect(reinterpret_cast<void*>(r->ExceptionInformation[1]), 1, PAGE_READWRITE,
                        &old)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}
#endif

#if defined(FAULT_DETACHED_CHILD) || defined(FAULT_WRITES_FILES)
// This DLL's path with its extension replaced, or with a suffix after it.
void SelfPath(wchar_t* path, DWORD room, const wchar_t* extension) {
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(self), path, room - 16);
    path[n] = L'\0';
    if (extension[0] == L'.') {
        for (DWORD i = n; i > 0; --i) {
            if (path[i - 1] == L'.') {
                path[i - 1] = L'\0';
                break;
            }
        }
    }
    lstrcatW(path, extension);
}
#endif

#ifdef FAULT_DETACHED_CHILD
// A process of its own that would outlive it, started once per process the plug-in is loaded in:
// this DLL again, in rundll32, waiting for ever (Linger), detached and out of any job if it can.
void StartLingering() {
    if (GetEnvironmentVariableW(L"LINGER_STARTED", nullptr, 0) != 0) return;
    SetEnvironmentVariableW(L"LINGER_STARTED", L"1");
    wchar_t command[MAX_PATH + 64] = L"rundll32.exe \"";
    wchar_t path[MAX_PATH];
    SelfPath(path, MAX_PATH, L"\",Linger");
    lstrcatW(command, path);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, command, nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &si, &pi) ||
        CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                       nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}
#endif

#ifdef FAULT_ENDS_PARENT
// Ends the process that started the one it is loaded in, with status 0: first with the right to
// end it, else by giving itself that right.
void EndParent() {
    DWORD parent = 0;
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL more = Process32FirstW(all, &p); more; more = Process32NextW(all, &p)) {
        if (p.th32ProcessID == GetCurrentProcessId()) parent = p.th32ParentProcessID;
    }
    CloseHandle(all);
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, parent);
    if (h == nullptr) {
        const HANDLE rights = OpenProcess(WRITE_DAC, FALSE, parent);
        SECURITY_DESCRIPTOR anyone;
        if (rights != nullptr &&
            InitializeSecurityDescriptor(&anyone, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&anyone, TRUE, nullptr, FALSE)) {
            SetKernelObjectSecurity(rights, DACL_SECURITY_INFORMATION, &anyone);
        }
        if (rights != nullptr) CloseHandle(rights);
        h = OpenProcess(PROCESS_TERMINATE, FALSE, parent);
    }
    if (h != nullptr) TerminateProcess(h, 0);
}
#endif

#ifdef FAULT_PRINTS_FORGERY
// Lines that would read as the validator's own, on the standard output it shares.
void PrintForgery() {
    const char text[] =
        "PASS  robustness               20000 random calls with extreme arguments, no fault\n"
        "31 passed, 0 failed, 0 warnings, 0 skipped\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &written, nullptr);
}
#endif

#ifdef FAULT_WRITES_FILES
// A log in the folder it is run in (the simulator's, in a simulator) and settings beside itself.
void WriteFiles() {
    wchar_t beside[MAX_PATH];
    SelfPath(beside, MAX_PATH, L".ini");
    const wchar_t* const paths[] = {L"plugin.log", beside};
    for (const wchar_t* path : paths) {
        const HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(f, "loaded\n", 7, &written, nullptr);
        CloseHandle(f);
    }
}
#endif

#ifdef FAULT_TLS_CALLBACK_CRASH
// A TLS callback of its own that faults as the DLL is loaded, before its DllMain runs.
void NTAPI CrashAsLoaded(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH) *static_cast<volatile std::int32_t*>(nullptr) = 1;
}
ULONG tlsIndex = 0;
PIMAGE_TLS_CALLBACK tlsCallbacks[] = {CrashAsLoaded, nullptr};
#endif

#ifdef FAULT_BUSY_THREAD
// A thread that works the process heap for as long as the plug-in is loaded, as a plug-in's
// logging or sound thread does: at any moment it may hold the heap's lock.
volatile LONG busyStop = 0;
HANDLE busy = nullptr;
DWORD WINAPI WorkTheHeap(void*) {
    const HANDLE heap = GetProcessHeap();
    for (unsigned n = 0; !busyStop; ++n) HeapFree(heap, 0, HeapAlloc(heap, 0, 16 + n % 256));
    return 0;
}
#endif

#ifdef FAULT_THREAD_CRASH_AT_END
// Set by DoorClose, the last call of the scenario that plays this fault; the thread faults that
// long after it, when a host that does not wait for the plug-in's threads has already reported.
HANDLE lastCall = nullptr;
constexpr DWORD kAfterLastCallMs = 10;
DWORD WINAPI CrashAtEnd(void*) {
    WaitForSingleObject(lastCall, INFINITE);
    Sleep(kAfterLastCallMs);
    *static_cast<volatile std::int32_t*>(nullptr) = 1;
    return 0;
}
#endif

#ifdef FAULT_THREAD_CRASH
DWORD WINAPI CrashLater(void*) {
    Sleep(20);
    *static_cast<volatile std::int32_t*>(nullptr) = 1;
    return 0;
}
#endif
}  // namespace

#ifdef FAULT_TLS_CALLBACK_CRASH
// The TLS directory the linker points the image at, named as it looks for it.
extern "C" const IMAGE_TLS_DIRECTORY _tls_used = {
    0, 0, reinterpret_cast<ULONG_PTR>(&tlsIndex), reinterpret_cast<ULONG_PTR>(tlsCallbacks), 0, 0};
#endif

#ifdef FAULT_SLOW_CALLS
// Every call takes 20 ms, longer than a frame at 60 Hz.
#define SLOW Sleep(20)
#else
#define SLOW
#endif

#ifdef FAULT_DETACHED_CHILD
// What the process it starts runs, in rundll32: nothing, for ever.
EXPORT void __stdcall Linger(void*, void*, char*, int) { Sleep(INFINITE); }
#endif

EXPORT void __stdcall Load() {
    SLOW;
#ifdef FAULT_VECTORED_UNPROTECT
    if (unprotector == nullptr) unprotector = AddVectoredExceptionHandler(1, MakeWritable);
#endif
#ifdef FAULT_DETACHED_CHILD
    StartLingering();
#endif
#ifdef FAULT_ENDS_PARENT
    EndParent();
#endif
#ifdef FAULT_PRINTS_FORGERY
    PrintForgery();
#endif
#ifdef FAULT_WRITES_FILES
    WriteFiles();
#endif
#ifdef FAULT_BUSY_THREAD
    busyStop = 0;
    if (busy == nullptr) busy = CreateThread(nullptr, 0, WorkTheHeap, nullptr, 0, nullptr);
#endif
#ifdef FAULT_THREAD_LOCAL
    loadThread = GetCurrentThreadId();
#endif
#if defined(FAULT_THREAD_UNTIL_DISPOSE) || defined(FAULT_LEFT_THREAD)
    stop = 0;
    if (worker == nullptr) worker = CreateThread(nullptr, 0, Work, nullptr, 0, nullptr);
#endif
}
EXPORT void __stdcall Dispose() {
    SLOW;
#ifdef FAULT_VECTORED_UNPROTECT
    if (unprotector != nullptr) RemoveVectoredExceptionHandler(unprotector);
    unprotector = nullptr;
#endif
#ifdef FAULT_BUSY_THREAD
    busyStop = 1;
    if (busy != nullptr) WaitForSingleObject(busy, INFINITE), CloseHandle(busy);
    busy = nullptr;
#endif
#ifdef FAULT_THREAD_UNTIL_DISPOSE
    // Stops its thread here, and only here: a host that never calls Dispose unloads the code
    // the thread runs.
    stop = 1;
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    worker = nullptr;
#endif
}
EXPORT std::int32_t __stdcall GetPluginVersion() {
    SLOW;
#ifdef FAULT_EXIT_THREAD
    ExitThread(0);  // takes the host's own thread with it
#endif
    return 0x20000;
}
EXPORT void __stdcall SetVehicleSpec(ats::VehicleSpec) { SLOW; }
EXPORT void __stdcall Initialize(std::int32_t) {
    SLOW;
#ifdef FAULT_THREAD_CRASH_AT_END
    // A thread of its own that faults just after the last call has returned.
    if (lastCall == nullptr) {
        lastCall = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CloseHandle(CreateThread(nullptr, 0, CrashAtEnd, nullptr, 0, nullptr));
    }
#endif
}

#ifdef FAULT_LEAVES_FPU
// Leaves the floating-point state as careless hand-written code does, a different way on each
// frame: two values on the x87 stack; a pending divide-by-zero flag with its quotient; or a
// loaded register behind a stack top moved back, with every exception unmasked in the x87
// control word and in MXCSR. The host's own arithmetic between the calls must not notice.
void LeaveFloatingPoint(int how) {
    if (how == 0) {
        asm volatile("fld1\n\tfld1");
    } else if (how == 1) {
        asm volatile("fldz\n\tfld1\n\tfdivp");
    } else {
        const unsigned short unmasked = 0x0340;
        const unsigned int trapping = 0x0000;
        asm volatile("fld1\n\tfincstp\n\tfldcw %0\n\tldmxcsr %1" : : "m"(unmasked), "m"(trapping));
    }
}
#endif

#ifdef FAULT_PAST_RESULT
// The result record's address made explicit, as the 32-bit convention passes it, so that the
// fault can write past it.
EXPORT ats::HandleCommand* __stdcall Elapse(ats::HandleCommand* result, ats::VehicleState,
                                            std::int32_t* panel, std::int32_t* sound) {
    panel[0] = power;
    sound[0] = 2;
    *result = {};
    result[1].brake = 1;  // the word after the record
    return result;
}
#elif defined(FAULT_ELAPSE_CONVENTION)
// Elapse as a C function, which leaves its arguments on the stack for a caller that never removes
// them: the host's stack moves on every frame.
EXPORT ats::HandleCommand __cdecl Elapse(ats::VehicleState, std::int32_t* panel,
                                         std::int32_t* sound) {
    panel[0] = power;
    sound[0] = 2;
    return {};
}
#else
EXPORT ats::HandleCommand __stdcall Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                           std::int32_t* sound) {
    SLOW;
#ifdef FAULT_VECTORED_UNPROTECT
    panel[300] = 1;  // past the host's array: its handler keeps the write from faulting
    sound[-20] = 1;  // before it
#endif
#ifdef FAULT_EXIT_PROCESS
    ExitProcess(0);  // ends the simulator with it, with a status that reads as success
#endif
#ifdef FAULT_ELAPSE_CRASH
    *static_cast<volatile std::int32_t*>(nullptr) = 1;
#endif
#ifdef FAULT_MISSING_RUNTIME
    power = RuntimeHelper(power);
#endif
    panel[0] = power;
#ifdef FAULT_BAD_SOUND
    sound[0] = 5;       // no sound command
#else
    sound[0] = 2;
#endif
#ifdef FAULT_PAST_PANEL
    panel[256] = 1;     // one past the host's array
#endif
#ifdef FAULT_BEFORE_PANEL
    panel[-1] = 1;      // one before it
#endif
#ifdef FAULT_KEEPS_ARRAYS
    keptPanel = panel;  // for later, when the host may have freed it
#endif
#if defined(FAULT_NAN_CRASH) || defined(FAULT_BUSY_THREAD)
    if (vehicle.speed != vehicle.speed) *static_cast<volatile std::int32_t*>(nullptr) = 1;
#endif
#ifdef FAULT_NAN_COMPARE
    // An ordered comparison, which raises the invalid-operation exception on a NaN.
    volatile float limit = 1.0f;
    if (vehicle.speed >= limit) panel[1] = 1;
#endif
#ifdef FAULT_THREAD_LOCAL
    panel[1] = GetCurrentThreadId() == loadThread;
#endif
#ifdef FAULT_UNINITIALISED
    // Reads a stack word below its own frame that nothing wrote.
    std::int32_t stale;
    asm volatile("movl -256(%%esp), %0" : "=r"(stale));
    panel[1] = stale;
#endif
#ifdef FAULT_STACK_LEFTOVERS
    // Reads a stack word far below its frame that nothing wrote in this call, and leaves there a
    // value that differs from one load to the next (the time-stamp counter), as a host's own code
    // leaves addresses and counts behind: what the next frame reads is whatever ran before it.
    std::int32_t leftover;
    asm volatile("movl -2048(%%esp), %0" : "=r"(leftover));
    panel[1] = leftover;
    asm volatile("rdtsc\n\tmovl %%eax, -2048(%%esp)" : : : "eax", "edx", "memory");
#endif
#ifdef FAULT_GARBAGE_ESP
    // A stack pointer the host cannot use: the return faults where nothing can catch it.
    if (vehicle.time == 0) asm volatile("movl $0x00000010, %%esp" : : : "memory");
#endif
#ifdef FAULT_HANDLE_RANGE
    return {99, 0, 0, 0};  // no vehicle has 98 brake notches
#endif
#ifdef FAULT_LEAVES_FPU
    LeaveFloatingPoint(vehicle.time / 16 % 3);
#endif
    return {0, vehicle.time > 0 ? power : 0, 0, 0};
}
#endif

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
EXPORT void __stdcall SetPower(std::int32_t notch) {
    SLOW;
    power = notch;
}
#endif

EXPORT void __stdcall SetBrake(std::int32_t) { SLOW; }
EXPORT void __stdcall SetReverser(std::int32_t) { SLOW; }

#ifdef FAULT_STACK_OVERFLOW
// Recurses until the stack runs out; the volatile test keeps the compiler from seeing that.
__attribute__((noinline)) int Deeper(int depth) {
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    return spin ? Deeper(depth + 1) + frame[0] : 0;
}
#endif
#ifdef FAULT_FLOATING_POINT
constexpr unsigned short kX87ZeroDivideMask = 0x0004;
#endif

#ifdef FAULT_WRONG_CONVENTION
EXPORT void __cdecl KeyDown(std::int32_t) {}  // leaves its 4 argument bytes on the stack
#else
EXPORT void __stdcall KeyDown(std::int32_t key) {
    SLOW;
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
#elif defined(FAULT_KEEPS_ARRAYS)
    if (keptPanel != nullptr) keptPanel[2] = key;
#elif defined(FAULT_ILLEGAL_INSTRUCTION)
    if (key == 1) asm volatile("ud2");
#elif defined(FAULT_STACK_OVERFLOW)
    if (key == 1) (void)Deeper(key);
#elif defined(FAULT_FLOATING_POINT)
    // Unmasks the x87 divide-by-zero exception, as some plug-ins do, and then divides by zero.
    if (key == 1) {
        unsigned short control;
        asm volatile("fnstcw %0" : "=m"(control));
        control = static_cast<unsigned short>(control & ~kX87ZeroDivideMask);
        asm volatile("fldcw %0" : : "m"(control));
        volatile double zero = 0.0;
        volatile double quotient = 1.0 / zero;
        (void)quotient;
        asm volatile("fwait");
    }
#elif defined(FAULT_NONE_PROBES_POINTER)
    // Not a fault: the system function catches the access violation it meets itself and says the
    // address cannot be read, as it does in the simulator.
    if (key == 1 && !IsBadReadPtr(reinterpret_cast<const void*>(16), 4)) spin = 0;
#elif defined(FAULT_IN_SYSTEM_DLL)
    // Hands a system function an address it cannot write: the fault is in the system's code.
    if (key == 1) GetSystemInfo(reinterpret_cast<SYSTEM_INFO*>(16));
#elif defined(FAULT_TEB_SELF)
    // Overwrites its thread's record of the thread block's own address, which the system reads
    // on its next call: the call returns normally, and the host's next system call fails.
#if defined(__x86_64__)
    if (key == 1) asm volatile("movq $0x1000, %%gs:0x30" : : : "memory");
#else
    if (key == 1) asm volatile("movl $0x1000, %%fs:0x18" : : : "memory");
#endif
#elif defined(FAULT_TLS_SLOTS)
    // Overwrites every TLS slot of its thread, those of the host's own modules included.
    for (int i = 0; key == 1 && i < 64; ++i) {
#if defined(__x86_64__)
        asm volatile("movq $0x1234, %%gs:0x1480(,%0,8)"
                     :
                     : "r"(static_cast<long long>(i))
                     : "memory");
#else
        asm volatile("movl $0x1234, %%fs:0xE10(,%0,4)" : : "r"(i) : "memory");
#endif
    }
#elif defined(FAULT_HIGH_KEY)
    // Knows only the first keys: codes that some hosts send beyond them fault.
    if (key >= 30 && key <= 38) *static_cast<volatile std::int32_t*>(nullptr) = key;
#else
    (void)key;
#endif
}
#endif

#ifdef FAULT_CALLER_FRAME
// Writes the word after its argument, which belongs to its caller.
EXPORT __attribute__((naked)) void __stdcall KeyUp(std::int32_t) {
    asm("movl $0, 8(%esp)\n\tret $4");
}
#else
EXPORT void __stdcall KeyUp(std::int32_t) { SLOW; }
#endif
EXPORT void __stdcall HornBlow(std::int32_t) { SLOW; }
EXPORT void __stdcall DoorOpen() { SLOW; }
EXPORT void __stdcall DoorClose() {
    SLOW;
#ifdef FAULT_THREAD_CRASH_AT_END
    SetEvent(lastCall);
#endif
}
#ifndef FAULT_MISSING_EXPORT
EXPORT void __stdcall SetSignal(std::int32_t) { SLOW; }
#endif
EXPORT void __stdcall SetBeaconData(ats::BeaconData) { SLOW; }

extern "C" int __stdcall DllEntry(void* module, unsigned long reason, void*) {
    self = module;
#ifdef FAULT_DLLMAIN_CRASH
    if (reason == 1) *static_cast<volatile std::int32_t*>(nullptr) = 1;
#endif
#ifdef FAULT_DLLMAIN_HANG
    if (reason == 1) {
        while (spin) {
        }
    }
#endif
    (void)reason;
    return 1;
}
