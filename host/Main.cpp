// atshost: the simulator's part, played from a scenario file, for any BVE 4 ATS plug-in.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ExitStatus.h"
#include "host/Files.h"
#include "host/Run.h"
#include "host/Scenario.h"

#ifdef _WIN32
#include <windows.h>

#include "host/win32/ChildSide.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"
#include "host/win32/Validate.h"
#else
#include "host/LinkedPlugin.h"
#endif

namespace {

using atshost::kExitFailed;
using atshost::kExitSuccess;
using atshost::kExitUnusable;

const char kUsage[] =
    "usage:\n"
    "  atshost run SCENARIO [--plugin PATH] [--trace FILE.csv] [--chart FILE.svg]\n"
    "                       [--html FILE.html] [--mark-unwritten] [--host NAME]\n"
#ifdef _WIN32
    "  atshost validate PLUGIN.dll [--json FILE] [--seed N] [--panel-slots LIST]\n"
    "                              [--sound-slots LIST]\n"
#endif
    "\n"
    "run plays the scenario on the plug-in and prints a summary. Exit status: 0 when every\n"
    "expectation held, 1 when one failed, 2 for an unusable scenario, plug-in or command line.\n"
    "--host calls the plug-in as that simulator does: bve4 (the default), openbve, bridge or\n"
    "multiplexer; a refusal or invalid mark fails the run unless the scenario expects it.\n"
#ifdef _WIN32
    "--plugin names the DLL to load (default: Halvern_ats.dll beside atshost.exe).\n"
#else
    "This build drives the plug-in logic linked into it; atshost.exe loads any DLL.\n"
#endif
    ;

int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost: %s\n", message.c_str());
    return kExitUnusable;
}

#ifdef _WIN32
std::string DefaultPlugin() {
    char path[4096] = {};
    const unsigned long n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    const std::size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) +
           "Halvern_ats.dll";
}
#endif

int Run(int argc, char** argv) {
    std::string scenarioPath;
    std::string pluginPath;
    atshost::RunOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--plugin") {
            if (!value(pluginPath)) return Unusable("--plugin needs a path");
        } else if (arg == "--trace") {
            if (!value(options.tracePath)) return Unusable("--trace needs a file name");
        } else if (arg == "--chart") {
            if (!value(options.chartPath)) return Unusable("--chart needs a file name");
        } else if (arg == "--html") {
            if (!value(options.htmlPath)) return Unusable("--html needs a file name");
        } else if (arg == "--host") {
            std::string name;
            if (!value(name)) return Unusable("--host needs a name");
            options.host = atshost::FindHostProfile(name);
            if (options.host == nullptr) {
                return Unusable("unknown host " + name + ": expected " +
                                atshost::HostProfileNames());
            }
        } else if (arg == "--mark-unwritten") {
            options.markUnwritten = true;
        } else if (arg.starts_with("--")) {
            return Unusable("unknown option " + arg + "\n" + kUsage);
        } else if (scenarioPath.empty()) {
            scenarioPath = arg;
        } else {
            return Unusable("only one scenario at a time: " + arg);
        }
    }
    if (scenarioPath.empty()) return Unusable(std::string("run needs a scenario\n") + kUsage);

    std::string error;
    atshost::Scenario scenario;
    std::vector<std::string> errors;
    if (!atshost::ReadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return kExitUnusable;
    }

#ifdef _WIN32
    if (pluginPath.empty()) pluginPath = DefaultPlugin();
    if (!atshost::PluginMachineFits(pluginPath, argc, argv, error)) return Unusable(error);
    std::unique_ptr<atshost::Plugin> plugin = atshost::LoadedPlugin::Open(pluginPath, error);
    if (!plugin) return Unusable(error);
#else
    if (!pluginPath.empty()) {
        return Unusable("this build drives the plug-in linked into it; load " + pluginPath +
                        " with atshost.exe");
    }
    auto plugin = std::make_unique<atshost::LinkedPlugin>();
#endif

    options.showProgress = atshost::StderrIsTerminal();
    atshost::RunReport report;
    const bool written = atshost::PlayScenario(scenario, *plugin, options, report);
    std::fputs(atshost::Summarize(scenario, report).c_str(), stdout);
    if (!written) return Unusable(report.error);
    if (!options.tracePath.empty()) std::printf("trace: %s\n", options.tracePath.c_str());
    if (!options.chartPath.empty()) std::printf("chart: %s\n", options.chartPath.c_str());
    if (!options.htmlPath.empty()) std::printf("page: %s\n", options.htmlPath.c_str());
    return report.failed == 0 ? kExitSuccess : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return kExitSuccess;
    }
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
#ifdef _WIN32
    if (argc >= 2 && std::strcmp(argv[1], "validate") == 0) {
        std::string other;
        if (argc >= 3 && !atshost::PluginMachineFits(argv[2], argc, argv, other)) {
            return Unusable(other);
        }
#ifdef ATSHOST_NO_VALIDATE
        return Unusable("this atshost.exe cannot validate plug-ins yet");
#else
        return atshost::Validate(argc, argv);
#endif
    }
    // The hidden half of a supervised command: the process that loads the plug-in.
    if (atshost::ChildSide::Attach(argc, argv)) {
#ifndef ATSHOST_NO_VALIDATE
        if (std::strcmp(argv[2], "validate") == 0) return atshost::ValidateChild(argc, argv);
#endif
        return kExitUnusable;
    }
#endif
    std::fputs(kUsage, stderr);
    return kExitUnusable;
}
