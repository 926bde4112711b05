#include "host/win32/SupervisedRun.h"

#include <windows.h>

#include <memory>
#include <string>

#include "host/ExitStatus.h"
#include "host/RunCommand.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"

namespace atshost {

namespace {

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

std::string DefaultPlugin() {
    char path[MAX_PATH * 4] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    const std::size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
           "Halvern_ats.dll";
}

class InProcessHost final : public PluginHost {
  public:
    InProcessHost(std::string path, bool chosen) : path_(std::move(path)), chosen_(chosen) {}
    std::string Describe() const override {
        return FullPath(path_) +
               (chosen_ ? "" : " (the default beside atshost.exe; --plugin names another)");
    }
    void Play(const Scenario& scenario, const RunOptions& options, RunReport& report) override {
        std::string error;
        std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Open(path_, error);
        if (!plugin) {
            report = RunReport{};
            report.error = error;
            return;
        }
        PlayScenario(scenario, *plugin, options, report);
    }

  private:
    std::string path_;
    bool chosen_;
};

}  // namespace

std::unique_ptr<PluginHost> MakePluginHost(const PluginRequest& request, std::string& error) {
    const bool chosen = !request.pluginPath.empty();
    const std::string path = chosen ? request.pluginPath : DefaultPlugin();
    if (!PluginMachineFits(path, request.argc, request.argv, error)) return nullptr;
    // Loaded once here, so that a DLL that cannot be used at all is said before anything runs.
    if (!LoadedPlugin::Open(path, error)) return nullptr;
    return std::make_unique<InProcessHost>(path, chosen);
}

int RunChild(int, char**) { return kExitUnusable; }

}  // namespace atshost
