// Sections: the functions watched and their stand-ins; the registrations; the loader's
// notification and the import table.
#include "host/win32/HandlerWatch.h"

#include <windows.h>

#include <cwchar>

#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"

namespace atshost {

namespace {

// ---- The functions watched and their stand-ins ----

using AddHandler = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
using RemoveHandler = ULONG(WINAPI*)(PVOID);
using SetFilter = LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI*)(LPTOP_LEVEL_EXCEPTION_FILTER);
using FindExport = FARPROC(WINAPI*)(HMODULE, LPCSTR);

struct Real {
    AddHandler addException = nullptr;
    AddHandler addContinue = nullptr;
    RemoveHandler removeException = nullptr;
    RemoveHandler removeContinue = nullptr;
    SetFilter setFilter = nullptr;
    FindExport findExport = nullptr;
};
Real real;
void* keptFilter = nullptr;

void Record(HandlerRegistration::Kind kind, bool first, const void* handler, void* cookie);
void Forget(void* cookie);

PVOID WINAPI WatchedAddException(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
    PVOID cookie = real.addException(first, handler);
    Record(HandlerRegistration::kVectoredException, first != 0,
           reinterpret_cast<const void*>(handler), cookie);
    return cookie;
}

PVOID WINAPI WatchedAddContinue(ULONG first, PVECTORED_EXCEPTION_HANDLER handler) {
    PVOID cookie = real.addContinue(first, handler);
    Record(HandlerRegistration::kVectoredContinue, first != 0,
           reinterpret_cast<const void*>(handler), cookie);
    return cookie;
}

ULONG WINAPI WatchedRemoveException(PVOID cookie) {
    Forget(cookie);
    return real.removeException(cookie);
}

ULONG WINAPI WatchedRemoveContinue(PVOID cookie) {
    Forget(cookie);
    return real.removeContinue(cookie);
}

// A filter of the plug-in's is recorded and left out: the one kept stays in place and is what
// the plug-in is told it replaced, so that one that chains to the filter before it still does.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI WatchedSetFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    if (filter != nullptr) {
        Record(HandlerRegistration::kUnhandledFilter, false, reinterpret_cast<const void*>(filter),
               nullptr);
    }
    if (keptFilter == nullptr) return real.setFilter(filter);
    return reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(keptFilter);
}

void* StandInFor(const void* function);

// What GetProcAddress finds for the plug-in, with the watched functions' stand-ins in their
// place.
FARPROC WINAPI WatchedFindExport(HMODULE module, LPCSTR name) {
    const FARPROC found = real.findExport(module, name);
    void* standIn = StandInFor(reinterpret_cast<const void*>(found));
    return standIn != nullptr ? reinterpret_cast<FARPROC>(standIn) : found;
}

template <typename Function>
void Resolve(Function& into, HMODULE module, const char* name) {
    if (module != nullptr) {
        into = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
}

// The functions as the plug-in's imports of them resolve (kernel32's forward to ntdll's).
void ResolveReal() {
    if (real.findExport != nullptr) return;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    Resolve(real.addException, ntdll, "RtlAddVectoredExceptionHandler");
    Resolve(real.addContinue, ntdll, "RtlAddVectoredContinueHandler");
    Resolve(real.removeException, ntdll, "RtlRemoveVectoredExceptionHandler");
    Resolve(real.removeContinue, ntdll, "RtlRemoveVectoredContinueHandler");
    Resolve(real.setFilter, kernel32, "SetUnhandledExceptionFilter");
    Resolve(real.findExport, kernel32, "GetProcAddress");
}

// The stand-in for a function the plug-in would call, or null when it is not watched. Each
// function is matched by the address the loader resolves it to, whichever DLL the plug-in names
// it from (kernel32, kernelbase, ntdll, an API set).
void* StandInFor(const void* function) {
    struct Watched {
        const wchar_t* module;
        const char* name;
        void* standIn;
        const void* address;
    };
    static Watched watched[] = {
        {L"ntdll.dll", "RtlAddVectoredExceptionHandler",
         reinterpret_cast<void*>(&WatchedAddException), nullptr},
        {L"kernel32.dll", "AddVectoredExceptionHandler",
         reinterpret_cast<void*>(&WatchedAddException), nullptr},
        {L"ntdll.dll", "RtlAddVectoredContinueHandler",
         reinterpret_cast<void*>(&WatchedAddContinue), nullptr},
        {L"kernel32.dll", "AddVectoredContinueHandler",
         reinterpret_cast<void*>(&WatchedAddContinue), nullptr},
        {L"ntdll.dll", "RtlRemoveVectoredExceptionHandler",
         reinterpret_cast<void*>(&WatchedRemoveException), nullptr},
        {L"kernel32.dll", "RemoveVectoredExceptionHandler",
         reinterpret_cast<void*>(&WatchedRemoveException), nullptr},
        {L"ntdll.dll", "RtlRemoveVectoredContinueHandler",
         reinterpret_cast<void*>(&WatchedRemoveContinue), nullptr},
        {L"kernel32.dll", "RemoveVectoredContinueHandler",
         reinterpret_cast<void*>(&WatchedRemoveContinue), nullptr},
        {L"kernel32.dll", "SetUnhandledExceptionFilter", reinterpret_cast<void*>(&WatchedSetFilter),
         nullptr},
        {L"kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&WatchedFindExport), nullptr},
    };
    static const bool resolved = [] {
        for (Watched& w : watched) {
            const HMODULE module = GetModuleHandleW(w.module);
            if (module != nullptr) {
                w.address = reinterpret_cast<const void*>(GetProcAddress(module, w.name));
            }
        }
        return true;
    }();
    (void)resolved;
    if (function == nullptr) return nullptr;
    for (const Watched& w : watched) {
        if (w.address == function) return w.standIn;
    }
    return nullptr;
}

// ---- The registrations ----

struct Live {
    void* cookie;
    HandlerRegistration registration;
};

CRITICAL_SECTION& Lock() {
    static CRITICAL_SECTION section = [] {
        CRITICAL_SECTION s;
        InitializeCriticalSection(&s);
        return s;
    }();
    return section;
}
std::vector<HandlerRegistration> pending;
std::vector<Live> live;

// The call in progress on the thread that calls the plug-in; "" on another thread or between
// calls.
std::string CallInProgress() {
    const DWORD job = ChildSide::JobThread();
    if (job != 0 && GetCurrentThreadId() != job) return "";
    return ChildSide::InCall() ? ChildSide::CurrentCall() : "";
}

void Record(HandlerRegistration::Kind kind, bool first, const void* handler, void* cookie) {
    HandlerRegistration r;
    r.kind = kind;
    r.first = first;
    r.handler = reinterpret_cast<std::uintptr_t>(handler);
    r.call = CallInProgress();
    EnterCriticalSection(&Lock());
    pending.push_back(r);
    if (cookie != nullptr) live.push_back({cookie, r});
    LeaveCriticalSection(&Lock());
}

void Forget(void* cookie) {
    EnterCriticalSection(&Lock());
    std::erase_if(live, [&](const Live& l) { return l.cookie == cookie; });
    LeaveCriticalSection(&Lock());
}

// ---- The loader's notification and the import table ----

struct CountedText {
    USHORT length, maximumLength;
    PWSTR buffer;
};
struct LoadedDll {
    ULONG flags;
    const CountedText* fullName;
    const CountedText* baseName;
    void* base;
    ULONG imageBytes;
};
using OnDll = VOID(CALLBACK*)(ULONG, const LoadedDll*, PVOID);
using RegisterOnDll = LONG(NTAPI*)(ULONG, OnDll, PVOID, PVOID*);
constexpr ULONG kDllLoaded = 1;

std::wstring watchedName;  // the file name of the plug-in being loaded, or empty

// Replaces the plug-in's imports of the watched functions by their stand-ins. The loader has
// checked the image it maps; the table is still read only within it.
void RedirectImports(unsigned char* base, ULONG imageBytes) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (static_cast<ULONG>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS) > imageBytes) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) return;
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto inside = [&](ULONG rva, std::size_t bytes) {
        return rva != 0 && rva < imageBytes && bytes <= imageBytes - rva;
    };
    for (ULONG at = imports.VirtualAddress; inside(at, sizeof(IMAGE_IMPORT_DESCRIPTOR));
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + at);
        if (d->Name == 0 && d->FirstThunk == 0) break;
        for (ULONG t = d->FirstThunk; inside(t, sizeof(IMAGE_THUNK_DATA));
             t += sizeof(IMAGE_THUNK_DATA)) {
            auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + t);
            if (thunk->u1.Function == 0) break;
            void* standIn = StandInFor(reinterpret_cast<const void*>(thunk->u1.Function));
            if (standIn == nullptr) continue;
            DWORD old = 0;
            if (!VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE,
                                &old)) {
                continue;
            }
            thunk->u1.Function = reinterpret_cast<ULONG_PTR>(standIn);
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, old, &old);
        }
    }
}

VOID CALLBACK OnDllLoaded(ULONG reason, const LoadedDll* dll, PVOID) {
    if (reason != kDllLoaded || watchedName.empty() || dll->baseName == nullptr) return;
    const std::wstring name(dll->baseName->buffer, dll->baseName->length / sizeof(wchar_t));
    if (_wcsicmp(name.c_str(), watchedName.c_str()) != 0) return;
    RedirectImports(static_cast<unsigned char*>(dll->base), dll->imageBytes);
}

}  // namespace

void WatchPluginLoad(const std::wstring& fullPath) {
    ResolveReal();
    static const bool registered = [] {
        const auto registerOnDll = reinterpret_cast<RegisterOnDll>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification")));
        PVOID cookie = nullptr;
        return registerOnDll != nullptr && registerOnDll(0, OnDllLoaded, nullptr, &cookie) == 0;
    }();
    (void)registered;
    watchedName = fullPath.substr(fullPath.find_last_of(L"\\/") + 1);
}

void EndPluginWatch() { watchedName.clear(); }

void KeepUnhandledFilter(void* filter) { keptFilter = filter; }

void NoteRegistration(const HandlerRegistration& registration) {
    EnterCriticalSection(&Lock());
    pending.push_back(registration);
    LeaveCriticalSection(&Lock());
}

std::vector<HandlerRegistration> TakeHandlerRegistrations() {
    std::vector<HandlerRegistration> taken;
    EnterCriticalSection(&Lock());
    taken.swap(pending);
    LeaveCriticalSection(&Lock());
    return taken;
}

void RemovePluginHandlers() {
    EnterCriticalSection(&Lock());
    std::vector<Live> left;
    left.swap(live);
    LeaveCriticalSection(&Lock());
    for (Live& l : left) {
        if (l.registration.kind == HandlerRegistration::kVectoredContinue) {
            real.removeContinue(l.cookie);
        } else {
            real.removeException(l.cookie);
        }
        l.registration.leftAtUnload = true;
        NoteRegistration(l.registration);
    }
}

std::string DescribeRegistration(const HandlerRegistration& r) {
    std::string text;
    switch (r.kind) {
        case HandlerRegistration::kVectoredException:
            text = r.first ? "a first vectored exception handler" : "a vectored exception handler";
            break;
        case HandlerRegistration::kVectoredContinue:
            text = r.first ? "a first vectored continue handler" : "a vectored continue handler";
            break;
        case HandlerRegistration::kUnhandledFilter:
            text = "an unhandled-exception filter";
            break;
    }
    text += " at " + CodeAddress(r.handler);
    text += r.call.empty() ? ", registered outside the calls (on a thread of its own?)"
                           : ", registered in " + r.call;
    if (r.leftAtUnload) {
        text +=
            ", and still registered when the DLL was unloaded (a host's next exception would "
            "run unloaded code)";
    }
    return text;
}

}  // namespace atshost
