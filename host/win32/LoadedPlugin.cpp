/*
 * Loads a plug-in DLL, keeps the addresses of its exports in a table, and forwards the driving
 * methods through that table. Open, OpenAnyExports, Reopen and Reload all go through Resolve,
 * which gets the module from LoadPluginModule and then looks up every name. The loader runs the
 * plug-in's own code inside LoadLibrary and FreeLibrary, so both are bracketed by ChildSide marks,
 * and the load by two watches as well. What the load met is left in two process-wide variables
 * that callers read afterwards.
 */
#include "host/win32/LoadedPlugin.h"

#include <windows.h>

#include <cstdio>

#include "host/platform/ExitStatus.h"
#include "host/platform/Paths.h"
#include "host/win32/ChildSide.h"
#include "host/win32/PeFile.h"
#include "host/platform/WideText.h"
#include "host/win32/HandlerWatch.h"
#include "host/win32/LoaderFaults.h"

namespace atshost {

namespace {

using VoidCall = void(__stdcall*)();
using IntCall = void(__stdcall*)(std::int32_t);
using VersionCall = std::int32_t(__stdcall*)();
using SpecCall = void(__stdcall*)(ats::VehicleSpec);
using BeaconCall = void(__stdcall*)(ats::BeaconData);
using ElapseCall = ats::HandleCommand(__stdcall*)(ats::VehicleState, std::int32_t*, std::int32_t*);

template <typename Call>
Call As(const void* address) {
    // Two casts are needed, since reinterpret_cast may not drop const. Call must match the export
    // exactly: in a 32-bit program a __stdcall function removes its own arguments, so a wrong
    // signature would unbalance the stack.
    return reinterpret_cast<Call>(const_cast<void*>(address));
}

}  // namespace

std::string WindowsErrorText(unsigned long code, const std::string& file) {
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, sizeof buffer, nullptr);
    // Code 5, "Access is denied.\r\n", loses its line break here and its full stop below, giving
    // "Windows error 5: Access is denied". When Windows has no text, n is 0 and the number stands
    // alone.
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ')) {
        buffer[--n] = '\0';
    }
    std::string message(buffer, n);
    // The inserts were left as they are, since their arguments are not known: the one a file's
    // messages have is the file.
    for (std::size_t at; (at = message.find("%1")) != std::string::npos;) {
        message.replace(at, 2, file.empty() ? "the file" : file);
    }
    if (!message.empty() && message.back() == '.') message.pop_back();
    return "Windows error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

namespace {

// Whether the loader would find dll for a plug-in in folder: beside it, or anywhere it searches.
bool Findable(const std::wstring& folder, const std::string& dll) {
    const std::wstring name = Wide(dll);
    // folder keeps its trailing separator, or is empty, so the name can be appended directly.
    if (GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (GetModuleHandleW(name.c_str()) != nullptr) return true;
    // Mapped as data, the DLL runs no DllMain and pulls in no imports of its own, so asking has no
    // side effects beyond the mapping, which is released at once.
    HMODULE probe = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (probe == nullptr) return false;
    FreeLibrary(probe);
    return true;
}

std::string WhyNotLoaded(const std::string& path, const std::wstring& full) {
    PeFile pe;
    std::string ignored;
    // The result is appended to the Windows error, so "" simply means there is nothing to add.
    if (!ReadPeFile(path, pe, ignored)) return "";
    if (!pe.damage.empty()) return "; the file is damaged: " + pe.damage;
    const std::wstring folder = full.substr(0, full.find_last_of(L"\\/") + 1);
    std::string missing;
    for (const std::string& dll : pe.imports) {
        if (!Findable(folder, dll)) missing += (missing.empty() ? "" : ", ") + dll;
    }
    if (missing.empty()) return "";
    return "; it needs " + missing +
           ", which is not beside it nor on this system. Link the runtime statically "
           "(-static-libgcc -static-libstdc++ with MinGW, /MT with Visual C++) or put the DLL "
           "beside the plug-in";
}

}  // namespace

// Set only by a load that succeeded in spite of a fault; a refused load puts its fault in the
// error text instead.
std::string& LastLoaderFault() {
    static std::string last;
    return last;
}

// Assigned on every load, successful or not, so it speaks of the latest one alone.
bool& LoadFailedOnFault() {
    static bool failed = false;
    return failed;
}

bool WineReplacesDllNamed(const std::string& path) {
    // Only Wine's ntdll exports wine_get_version, so on Windows the answer is false before any
    // file is looked for.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    // Wine's own DLLs have their placeholders in the system folder.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring own = std::wstring(system) + L"\\" + Wide(name);
    return GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void* LoadPluginModule(const std::string& path, std::string& error) {
    // LOAD_WITH_ALTERED_SEARCH_PATH is defined for absolute paths only, hence the full path.
    const std::wstring full = Wide(FullPath(path));
    ChildSide::BeginLoaderCall("LoadLibrary (DllMain attach)");
    WatchPluginLoad(full);
    WatchLoaderFaults(full);
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Read before the watches end, because any later system call may overwrite the thread's last
    // error.
    const DWORD code = GetLastError();
    EndLoaderWatch();
    EndPluginWatch();
    ChildSide::EndCall();
    const std::string fault = TakeLoaderFault();
    LoadFailedOnFault() = module == nullptr && !fault.empty();
    if (module == nullptr) {
        // Missing DLLs are looked for only when no fault was met: the loader binds the imports
        // before it runs DllMain, so a plug-in that faulted there already had them.
        error = path + ": cannot load the plug-in: " +
                (fault.empty() ? WindowsErrorText(code, path) + WhyNotLoaded(path, full)
                               : fault + " (the loader refused the DLL: " +
                                     WindowsErrorText(code, path) + ")");
    } else if (!fault.empty()) {
        LastLoaderFault() = fault +
                            " during LoadLibrary; the loader went on (Wine's does; a host on "
                            "Windows may end instead)";
    }
    return module;
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::Open(const std::string& path, std::string& error) {
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin());
    plugin->path_ = path;
    // On failure the unique_ptr destroys the object, whose destructor frees a module that loaded
    // but lacked exports.
    if (!plugin->Resolve(error)) return nullptr;
    return plugin;
}

std::unique_ptr<LoadedPlugin> LoadedPlugin::OpenAnyExports(const std::string& path,
                                                           std::string& error) {
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin());
    plugin->path_ = path;
    // Must precede Resolve, and stays with the object, so a later Reopen or Reload tolerates
    // missing exports too.
    plugin->requireAll_ = false;
    if (!plugin->Resolve(error)) return nullptr;
    return plugin;
}

bool LoadedPlugin::Resolve(std::string& error) {
    auto module = static_cast<HMODULE>(LoadPluginModule(path_, error));
    if (module == nullptr) return false;
    // Stored before the exports are checked, so that Unload can free the module even when Resolve
    // returns false for a missing name.
    module_ = module;
    std::string missing;
    for (int i = 0; i < kExportCount; ++i) {
        exports_[i] = reinterpret_cast<const void*>(GetProcAddress(module, kExportNames[i]));
        if (exports_[i] == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + kExportNames[i];
    }
    if (!missing.empty() && requireAll_) {
        error = path_ + ": missing exports: " + missing;
        return false;
    }
    return true;
}

LoadedPlugin::~LoadedPlugin() { Unload(); }

void LoadedPlugin::Unload() {
    // Makes a second call harmless, such as the destructor's after an explicit Unload.
    if (module_ == nullptr) return;
    // Done while the DLL is still mapped; after FreeLibrary its addresses may point at nothing.
    RemovePluginHandlers();
    ChildSide::BeginLoaderCall("FreeLibrary (DllMain detach)");
    FreeLibrary(static_cast<HMODULE>(module_));
    ChildSide::EndCall();
    module_ = nullptr;
    // The old addresses are stale, and the next load may map the DLL elsewhere.
    for (const void*& e : exports_) e = nullptr;
}

bool LoadedPlugin::Reopen(std::string& error) {
    // A false result does not imply that nothing is loaded: when only exports are missing, the
    // module stays until the next Unload.
    Unload();
    return Resolve(error);
}

void LoadedPlugin::Reload() {
    Unload();
    std::string error;
    // The same file loaded a moment ago; should it fail now, there is nothing left to drive.
    if (!Resolve(error)) {
        // Reload returns nothing, so the reason goes to stderr before the process ends.
        std::fprintf(stderr, "%s\n", error.c_str());
        ExitProcess(kExitUnusable);
    }
}

// None of these calls tests its address. They need a loaded module, and after OpenAnyExports the
// caller has to make sure through Export that the one it wants is not null.
void LoadedPlugin::Load() { As<VoidCall>(exports_[kLoad])(); }
void LoadedPlugin::Dispose() { As<VoidCall>(exports_[kDispose])(); }
std::int32_t LoadedPlugin::GetPluginVersion() {
    return As<VersionCall>(exports_[kGetPluginVersion])();
}
void LoadedPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    // The export takes the structure by value, so the plug-in works on a copy and cannot alter the
    // caller's.
    As<SpecCall>(exports_[kSetVehicleSpec])(spec);
}
void LoadedPlugin::Initialize(std::int32_t position) {
    As<IntCall>(exports_[kInitialize])(position);
}
ats::HandleCommand LoadedPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                        std::int32_t* sound) {
    // Both pointers are passed on unchanged: the plug-in reads and writes the caller's own arrays.
    return As<ElapseCall>(exports_[kElapse])(vehicle, panel, sound);
}
void LoadedPlugin::SetPower(std::int32_t notch) { As<IntCall>(exports_[kSetPower])(notch); }
void LoadedPlugin::SetBrake(std::int32_t notch) { As<IntCall>(exports_[kSetBrake])(notch); }
void LoadedPlugin::SetReverser(std::int32_t position) {
    As<IntCall>(exports_[kSetReverser])(position);
}
void LoadedPlugin::KeyDown(std::int32_t keyCode) { As<IntCall>(exports_[kKeyDown])(keyCode); }
void LoadedPlugin::KeyUp(std::int32_t keyCode) { As<IntCall>(exports_[kKeyUp])(keyCode); }
void LoadedPlugin::HornBlow(std::int32_t horn) { As<IntCall>(exports_[kHornBlow])(horn); }
void LoadedPlugin::DoorOpen() { As<VoidCall>(exports_[kDoorOpen])(); }
void LoadedPlugin::DoorClose() { As<VoidCall>(exports_[kDoorClose])(); }
void LoadedPlugin::SetSignal(std::int32_t signal) { As<IntCall>(exports_[kSetSignal])(signal); }
void LoadedPlugin::SetBeaconData(const ats::BeaconData& beacon) {
    As<BeaconCall>(exports_[kSetBeaconData])(beacon);
}

}  // namespace atshost
