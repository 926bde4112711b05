#include "host/win32/LoaderFaults.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "host/platform/WideText.h"
#include "host/win32/Faults.h"

namespace atshost {

namespace {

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
constexpr std::size_t kMostCallbacks = 16;

// The module watched, as the loader mapped it: where it lies, its entry point and its TLS
// callbacks. Set from the loader's notification, read by the handler, never allocated in either.
struct Watched {
    std::uintptr_t start = 0, end = 0, entry = 0;
    std::uintptr_t callbacks[kMostCallbacks] = {};
    std::size_t callbackCount = 0;
};
Watched module;
std::wstring watchedName;
volatile LONG watching = 0;

// The first fault met there, as raised.
struct Met {
    volatile LONG taken = 0;
    DWORD code = 0;
    std::uintptr_t address = 0, dataAddress = 0;
    bool write = false;
};
Met met;

template <typename T>
bool Inside(std::uintptr_t base, std::size_t bytes, std::uintptr_t at) {
    return at >= base && at <= base + bytes - sizeof(T);
}

void Note(const LoadedDll* dll) {
    module = Watched{};
    const auto base = reinterpret_cast<std::uintptr_t>(dll->base);
    module.start = base;
    module.end = base + dll->imageBytes;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!Inside<IMAGE_NT_HEADERS>(base, dll->imageBytes, base + dos->e_lfanew)) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->OptionalHeader.AddressOfEntryPoint != 0) {
        module.entry = base + nt->OptionalHeader.AddressOfEntryPoint;
    }
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_TLS) return;
    const ULONG tls = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress;
    if (tls == 0 || !Inside<IMAGE_TLS_DIRECTORY>(base, dll->imageBytes, base + tls)) return;
    const auto* directory = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + tls);
    // The callbacks' list is an address (not an offset) in the image.
    for (std::uintptr_t at = directory->AddressOfCallBacks;
         at != 0 && Inside<std::uintptr_t>(base, dll->imageBytes, at) &&
         module.callbackCount < kMostCallbacks;
         at += sizeof(std::uintptr_t)) {
        const std::uintptr_t callback = *reinterpret_cast<const std::uintptr_t*>(at);
        if (callback == 0) break;
        module.callbacks[module.callbackCount++] = callback;
    }
}

VOID CALLBACK OnDllLoaded(ULONG reason, const LoadedDll* dll, PVOID) {
    if (reason != kDllLoaded || !watching || dll->baseName == nullptr) return;
    const std::wstring name(dll->baseName->buffer, dll->baseName->length / sizeof(wchar_t));
    if (_wcsicmp(name.c_str(), watchedName.c_str()) == 0) Note(dll);
}

// Only looks: the loader's own handler decides what becomes of the fault.
LONG CALLBACK Look(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    const auto at = reinterpret_cast<std::uintptr_t>(r->ExceptionAddress);
    if (!watching || !IsHardwareFault(r->ExceptionCode) || at < module.start || at >= module.end ||
        InterlockedExchange(&met.taken, 1) != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    met.code = r->ExceptionCode;
    met.address = at;
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
        met.write = r->ExceptionInformation[0] == 1;
        met.dataAddress = static_cast<std::uintptr_t>(r->ExceptionInformation[1]);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void WatchLoaderFaults(const std::wstring& fullPath) {
    static const bool installed = [] {
        const auto registerOnDll = reinterpret_cast<RegisterOnDll>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "LdrRegisterDllNotification")));
        PVOID cookie = nullptr;
        if (registerOnDll != nullptr) registerOnDll(0, OnDllLoaded, nullptr, &cookie);
        return AddVectoredExceptionHandler(0, Look) != nullptr;
    }();
    (void)installed;
    watchedName = fullPath.substr(fullPath.find_last_of(L"\\/") + 1);
    met.taken = 0;
    watching = 1;
}

void EndLoaderWatch() { watching = 0; }

std::string LoaderCodeAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (at < module.start || at >= module.end) return "";
    // The nearest start at or below the address: the entry point or a callback; a helper they
    // call lies elsewhere, and is named by the one below it.
    std::uintptr_t nearest = 0;
    bool callback = false;
    if (module.entry != 0 && module.entry <= at) nearest = module.entry;
    for (std::size_t i = 0; i < module.callbackCount; ++i) {
        const std::uintptr_t c = module.callbacks[i];
        if (c <= at && c > nearest) nearest = c, callback = true;
    }
    if (nearest == 0) return "its initialisation code";
    if (!callback) return "its DllMain";
    char offset[24];
    std::snprintf(offset, sizeof offset, "+0x%lX",
                  static_cast<unsigned long>(nearest - module.start));
    return "its TLS callback at " + Utf8(watchedName) + offset;
}

std::string TakeLoaderFault() {
    if (!met.taken) return "";
    met.taken = 0;
    std::string text = LoaderCodeAt(reinterpret_cast<const void*>(met.address)) +
                       " faulted: " + FaultName(met.code);
    if (met.code == EXCEPTION_ACCESS_VIOLATION) {
        text += std::string(met.write ? " writing " : " reading ") + HexAddress(met.dataAddress);
    }
    // The module may be gone already (a load refused), so its place is told from the watch.
    char offset[24];
    std::snprintf(offset, sizeof offset, "+0x%lX",
                  static_cast<unsigned long>(met.address - module.start));
    return text + " at " + HexAddress(met.address) + " (" + Utf8(watchedName) + offset + ")";
}

}  // namespace atshost
