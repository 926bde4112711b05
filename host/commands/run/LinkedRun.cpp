// This build's plug-in host: the plug-in logic linked into the program, called in process.
#include <memory>
#include <string>

#include "host/commands/run/RunCommand.h"
#include "host/linked/LinkedPlugin.h"

namespace atshost {

namespace {

// One object serves all scenarios of a command, which is why Play reloads the logic first: state
// left by one scenario would otherwise reach the next. PluginFile is not overridden and stays
// empty, so RecordedPluginLines makes no comparison of files.
class LinkedHost final : public PluginHost {
  public:
    std::string Describe() const override {
        return "the Halvern_ats plug-in logic linked into this build (atshost.exe loads a DLL)";
    }
    void Play(const Scenario& scenario, const RunOptions& options, const OutputFiles& files,
              RunReport& report) override {
        plugin_.Reload();  // a fresh load for every scenario
        PlayWithOutputs(scenario, plugin_, options, files, report);
    }

  private:
    LinkedPlugin plugin_;
};

}  // namespace

// Options meant for a DLL are refused, not ignored. request.recordedPlugin is not looked at: a
// recording that names a DLL is still replayed, with the linked logic. The caller owns the host.
std::unique_ptr<PluginHost> MakePluginHost(const PluginRequest& request, std::string& error) {
    if (!request.pluginPath.empty()) {
        error = "--plugin " + request.pluginPath +
                ": this build plays the plug-in logic linked into it; a DLL is loaded by "
                "atshost.exe (here: tools/wine.sh dist/atshost.exe run ... --plugin " +
                request.pluginPath + ")";
        return nullptr;
    }
    if (request.timeoutGiven) {
        error =
            "--timeout limits the calls into a loaded DLL, which atshost.exe makes; this "
            "build calls the logic linked into it";
        return nullptr;
    }
    return std::make_unique<LinkedHost>();
}

}  // namespace atshost
