// A plug-in DLL loaded by path with LoadLibrary, its sixteen exports resolved by their plain
// names and called with the Windows API convention, as the simulator calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/calls/Plugin.h"

namespace atshost {

// The export table is the simulator's; these names keep the host code that indexes it short.
using enum ats::ExportIndex;
using ats::kExportArgBytes;
using ats::kExportNames;

class LoadedPlugin final : public Plugin {
  public:
    // Loads the DLL and resolves every export; on failure returns null and says why in error
    // (the file and the Windows error, or the exports that are missing).
    static std::unique_ptr<LoadedPlugin> Open(const std::string& path, std::string& error);
    // Loads the DLL for inspection: exports that are missing are null in Export.
    static std::unique_ptr<LoadedPlugin> OpenAnyExports(const std::string& path,
                                                        std::string& error);
    ~LoadedPlugin() override;

    void Load() override;
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t initialHandlePosition) override;
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    void SetPower(std::int32_t notch) override;
    void SetBrake(std::int32_t notch) override;
    void SetReverser(std::int32_t position) override;
    void KeyDown(std::int32_t keyCode) override;
    void KeyUp(std::int32_t keyCode) override;
    void HornBlow(std::int32_t horn) override;
    void DoorOpen() override;
    void DoorClose() override;
    void SetSignal(std::int32_t signal) override;
    void SetBeaconData(const ats::BeaconData& beacon) override;
    void Reload() override;

    // The address of an export, by its index in kExportNames.
    const void* Export(int index) const { return exports_[index]; }

    // Unloads the DLL and loads it again, as Reload does, but says why when it cannot.
    bool Reopen(std::string& error);
    void Unload();
    bool Loaded() const { return module_ != nullptr; }
    void* Module() const { return module_; }

  private:
    LoadedPlugin() = default;
    bool Resolve(std::string& error);

    bool requireAll_ = true;
    std::string path_;
    void* module_ = nullptr;
    const void* exports_[kExportCount] = {};
};

// Loads a plug-in DLL as the simulator does: by its full path, its own folder searched first for
// the DLLs it needs, so that a plug-in called version.dll is that file and not the system's.
// Returns the module, or null with the reason in error: the Windows error and, when a DLL it
// imports cannot be found, that DLL's name and the fix.
void* LoadPluginModule(const std::string& path, std::string& error);

// A fault in the plug-in's DllMain or TLS callback during its last load that the loader caught
// and went on past ("its TLS callback at plugin.dll+0x1000 faulted: ..."), or ""; the next
// load's replaces it. Take it by moving it out.
std::string& LastLoaderFault();
// Whether the last load failed because the plug-in's own code faulted in it (the error says so).
bool& LoadFailedOnFault();

// Whether this runs under Wine and the DLL is named like one of Wine's own (version.dll, say),
// which Wine loads in its place even when given the full path.
bool WineReplacesDllNamed(const std::string& path);

// Windows' message for an error code, without the trailing line break, the file it is about in
// place of its "%1" ("the file" when none is given).
std::string WindowsErrorText(unsigned long code, const std::string& file = "");

}  // namespace atshost
