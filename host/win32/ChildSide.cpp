#include "host/win32/ChildSide.h"

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "host/platform/ChildTemporaries.h"
#include "host/platform/WideText.h"
#include "host/win32/Faults.h"
#include "host/platform/Files.h"
#include "host/win32/GuardedCall.h"
#include "host/win32/HandlerWatch.h"
#include "host/win32/LoaderFaults.h"
#include "host/win32/ThreadBlock.h"

namespace atshost {

namespace {

// The job thread's stack: as large as the simulator's main thread gives a plug-in.
constexpr SIZE_T kJobStackBytes = 1 << 20;

// Without a supervisor (a test that drives a plug-in in process, say) the block is local.
using child::status;
HANDLE pipe = nullptr;
HANDLE parent = nullptr;  // the supervising process, whose end ends this one (or none: the job)
std::wstring workFolder;  // where the plug-in is to find itself working, or empty
DWORD jobThread = 0;
DWORD watchThread = 0;  // the thread that started the job and waits for it
volatile LONG jobReturned = 0;
using child::lastingName;

// Called before every call into the plug-in with a short name: a byte loop costs less than
// measuring the text and starting a string move.
void CopyInto(char* field, std::size_t size, const char* text) {
    std::size_t n = 0;
    for (; n + 1 < size && text[n] != '\0'; ++n) field[n] = text[n];
    field[n] = '\0';
}

// A path as the process's current folder makes it now, in full.
std::wstring InFull(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
    return full;
}

// The temporary files handed down ("HANDLE PATH" lines), each under its full path, so that the
// child still finds them by the paths it is given once it works in another folder.
std::string HandedDownInFull(const std::string& handedDown) {
    std::string out;
    for (std::size_t at = 0; at < handedDown.size();) {
        std::size_t end = handedDown.find('\n', at);
        if (end == std::string::npos) end = handedDown.size();
        const std::string line = handedDown.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        out += line.substr(0, space + 1) + Utf8(InFull(Wide(line.substr(space + 1)))) + "\n";
    }
    return out;
}

bool WriteAll(const void* data, DWORD size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(pipe, p, size, &written, nullptr) || written == 0) return false;
        p += written;
        size -= written;
    }
    return true;
}

// The last line of defence: a fault no guarded call recovered from.
LONG WINAPI LastChance(EXCEPTION_POINTERS* e) {
    if (RescueGuardedCall(e) == EXCEPTION_CONTINUE_EXECUTION) return EXCEPTION_CONTINUE_EXECUTION;
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    std::string why = FaultName(r->ExceptionCode);
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
        why += std::string(r->ExceptionInformation[0] == 1 ? " writing " : " reading ") +
               HexAddress(static_cast<std::uintptr_t>(r->ExceptionInformation[1]));
    }
    why += " at " + CodeAddress(reinterpret_cast<std::uintptr_t>(r->ExceptionAddress));
    if (r->ExceptionFlags & EXCEPTION_NONCONTINUABLE) why += ", non-continuable,";
    const char* call = status->call;
    // The loader's calls run the plug-in's DllMain and TLS callbacks, on any thread.
    if (status->inCall && status->loaderCall) {
        const std::string code = LoaderCodeAt(r->ExceptionAddress);
        if (!code.empty()) {
            ChildSide::Abandon(std::string(call) + ": " + code + " faulted: " + why +
                               ", and nothing handled it");
        }
    }
    if (GetCurrentThreadId() == jobThread && status->inCall) {
        // A processor fault in a call reaches here only from inside another DLL the plug-in called
        // (GuardedCall recovers the plug-in's own).
        if (IsHardwareFault(r->ExceptionCode)) {
            ChildSide::Abandon(std::string(call) + " faulted: " + why +
                               ", inside a DLL it called, and nothing handled it");
        }
        ChildSide::Abandon(std::string(call) + " raised " + why + " that nothing handled");
    }
    const std::string thread = GetCurrentThreadId() == jobThread
                                   ? std::string("between calls")
                                   : "on another thread (id " +
                                         std::to_string(GetCurrentThreadId()) +
                                         "), one the plug-in started";
    ChildSide::Abandon("unhandled " + why + " " + thread +
                       (call[0] != '\0' ? std::string(", after ") + call : std::string()));
}

DWORD WINAPI JobMain(void* parameter) {
    auto* job = static_cast<std::pair<void (*)(void*), void*>*>(parameter);
    job->first(job->second);
    jobReturned = 1;
    ChildSide::Finish();
}

// Only the thread that calls the plug-in writes the block, and x86 makes its stores visible to
// the parent in program order: keeping the compiler from reordering them is all the ordering
// the block needs, so a call costs no locked instruction or fence (a frame makes one or more).
void Published() { std::atomic_thread_fence(std::memory_order_release); }

void Begin(const char* call, bool loader, bool lasting) {
    status->inCall = 0;
    Published();
    if (!lasting || call != lastingName) CopyInto(status->call, sizeof status->call, call);
    lastingName = lasting ? call : nullptr;
    status->loaderCall = loader ? 1 : 0;
    // The parent starts timing the call when it sees the sequence move, so the call is marked
    // as in progress only after that: a parent that sees it in progress has started its clock.
    Published();
    status->sequence = status->sequence + 1;
    Published();
    status->inCall = 1;
}

}  // namespace

bool ChildSide::Attach(const ChildHandles& handles) {
    if (handles.pipe.empty() || handles.status.empty()) return false;
    const auto pipeHandle =
        reinterpret_cast<HANDLE>(std::strtoull(handles.pipe.c_str(), nullptr, 10));
    const auto mapping =
        reinterpret_cast<HANDLE>(std::strtoull(handles.status.c_str(), nullptr, 10));
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ChildStatus));
    if (view == nullptr) return false;
    status = static_cast<ChildStatus*>(view);
    lastingName = nullptr;
    pipe = pipeHandle;
    const std::wstring variable = Wide(kTemporariesVariable);
    std::vector<wchar_t> handedDown(32768);
    const DWORD n = GetEnvironmentVariableW(variable.c_str(), handedDown.data(), 32768);
    if (n > 0 && n < 32768)
        AdoptTemporaries(HandedDownInFull(Utf8(std::wstring(handedDown.data(), n))));
    SetEnvironmentVariableW(variable.c_str(), nullptr);  // the plug-in's business is not these
    const std::wstring parentVariable = Wide(kParentVariable);
    wchar_t parentText[32] = {};
    if (GetEnvironmentVariableW(parentVariable.c_str(), parentText, 32) > 0) {
        parent = reinterpret_cast<HANDLE>(
            static_cast<std::uintptr_t>(std::wcstoull(parentText, nullptr, 10)));
    }
    SetEnvironmentVariableW(parentVariable.c_str(), nullptr);
    const std::wstring folderVariable = Wide(kWorkFolderVariable);
    std::vector<wchar_t> folder(32768);
    const DWORD f = GetEnvironmentVariableW(folderVariable.c_str(), folder.data(), 32768);
    if (f > 0 && f < 32768) workFolder.assign(folder.data(), f);
    SetEnvironmentVariableW(folderVariable.c_str(), nullptr);
    // No dialog may wait for a person: the supervisor decides what a fault means.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(LastChance);
    KeepUnhandledFilter(reinterpret_cast<void*>(&LastChance));
    NoteHostTlsSlots();
    return true;
}

void ChildSide::ReclaimUnhandledFilter() {
    if (!Attached()) return;
    const LPTOP_LEVEL_EXCEPTION_FILTER found = SetUnhandledExceptionFilter(LastChance);
    if (found == LastChance || found == nullptr) return;
    HandlerRegistration r;
    r.kind = HandlerRegistration::kUnhandledFilter;
    r.handler = reinterpret_cast<std::uintptr_t>(found);
    r.call = std::string("a call up to ") + status->call;
    NoteRegistration(r);
}

bool ChildSide::Attached() { return pipe != nullptr; }

std::string ChildSide::InFull(const std::string& path) { return Utf8(atshost::InFull(Wide(path))); }

void ChildSide::EnterWorkFolder() {
    if (!workFolder.empty()) SetCurrentDirectoryW(workFolder.c_str());
}

void ChildSide::Send(const std::string& message) {
    if (pipe == nullptr) return;
    const std::uint32_t length = static_cast<std::uint32_t>(message.size());
    // A broken pipe means the parent is gone: nobody is left to tell.
    if (!WriteAll(&length, kLengthBytes) || !WriteAll(message.data(), length)) {
        TerminateProcess(GetCurrentProcess(), kChildFaulted);
    }
}

void ChildSide::Finish() {
    // What the plug-in printed through the runtime it shares with this program.
    std::fflush(nullptr);
    const std::uint32_t final = kFinalMessage;
    if (pipe != nullptr) WriteAll(&final, kLengthBytes);
    // Ending by TerminateProcess runs no DLL's detach code, which could hang or fault.
    TerminateProcess(GetCurrentProcess(), kChildFinished);
    for (;;) Sleep(INFINITE);
}

void ChildSide::Abandon(const std::string& why) {
    CopyInto(status->ending, sizeof status->ending, why.empty() ? "abandoned" : why.c_str());
    MemoryBarrier();
    TerminateProcess(GetCurrentProcess(), kChildFaulted);
    for (;;) Sleep(INFINITE);
}

void ChildSide::RunJob(void (*job)(void*), void* context) {
    watchThread = GetCurrentThreadId();
    std::pair<void (*)(void*), void*> parameter{job, context};
    HANDLE thread = CreateThread(nullptr, kJobStackBytes, JobMain, &parameter, CREATE_SUSPENDED,
                                 reinterpret_cast<DWORD*>(&jobThread));
    if (thread == nullptr) Abandon("cannot start the thread that calls the plug-in");
    ResumeThread(thread);
    // This thread waits for the job, and for the parent: a parent that ended (under Wine a
    // SIGTERM or SIGKILL ends it at once) can no longer use what the child does, and its
    // temporary files go only once the child has let go of them too.
    const HANDLE waited[] = {thread, parent};
    if (WaitForMultipleObjects(parent != nullptr ? 2 : 1, waited, FALSE, INFINITE) ==
        WAIT_OBJECT_0 + 1) {
        TerminateProcess(GetCurrentProcess(), kChildFaulted);
    }
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    // Finish ends the process from the job thread; reaching here means the thread was ended.
    if (jobReturned) Finish();
    const std::string call = status->call;
    CopyInto(status->ending, sizeof status->ending,
             (call + (status->inCall ? "" : " (or just after it)") +
              " ended the thread that called it (exit code " + std::to_string(code) +
              "), as ExitThread does: the simulator would lose its own thread")
                 .c_str());
    TerminateProcess(GetCurrentProcess(), kChildLostThread);
    for (;;) Sleep(INFINITE);
}

void ChildSide::LetPluginThreadsSettle() {
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (all == INVALID_HANDLE_VALUE) return Sleep(kSettleMs);
    bool others = false;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    for (BOOL more = Thread32First(all, &t); more && !others; more = Thread32Next(all, &t)) {
        others = t.th32OwnerProcessID == GetCurrentProcessId() && t.th32ThreadID != jobThread &&
                 t.th32ThreadID != watchThread;
    }
    CloseHandle(all);
    if (others) Sleep(kSettleMs);
}

std::uint32_t ChildSide::JobThread() { return jobThread; }

void ChildSide::BeginLoaderCall(const char* call) { Begin(call, true, false); }
void ChildSide::BeginNamedCall(const char* call, bool lasting) { Begin(call, false, lasting); }

const char* ChildSide::CurrentCall() { return status->call; }
bool ChildSide::InCall() { return status->inCall != 0; }

void ChildSide::SetLabel(const std::string& label) {
    CopyInto(status->label, sizeof status->label, label.c_str());
    status->labelSequence = status->sequence;
}

}  // namespace atshost
