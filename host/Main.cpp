// atshost: the simulator's part, played from a scenario file, for any BVE 4 ATS plug-in.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform/ExitStatus.h"
#include "host/commands/run/RunCommand.h"
#include "host/commands/check-train/CheckTrain.h"
#include "host/commands/explain/ExplainCommand.h"
#include "host/commands/import/ImportCommand.h"
#include "abi/HostRecords.h"

#ifdef _WIN32
#include "host/win32/ChildSide.h"
#include "host/win32/Machine.h"
#include "host/commands/run/SupervisedRun.h"
#include "host/commands/validate/Validate.h"
#include "host/platform/WideText.h"
#endif

namespace {

constexpr char kVersion[] = "1.1.0";

const char kUsage[] =
    "usage: atshost COMMAND [ARGUMENTS]\n"
    "\n"
    "  run SCENARIO ...       play scenarios on a plug-in; a summary, traces, charts, CI results\n"
    "                         (a recording made by AtsRecorder.dll is replayed)\n"
    "  import RECORDING -o FILE.scenario   a recording as a scenario whose run is its replay\n"
    "  explain RECORDING      what the simulator did in a recording; which host profile it is\n"
    "  validate PLUGIN.dll    check a plug-in DLL the way the simulator will use it\n"
    "  check-train FOLDER     check a train's plug-in and wiring the way the simulator reads them\n"
    "  --help, --version\n"
    "\n"
    "atshost COMMAND --help shows a command's options and exit statuses.\n"
#ifndef _WIN32
    "This build plays the plug-in logic linked into it; atshost.exe (under Wine here) loads\n"
    "any plug-in DLL, and validates one.\n"
#elif defined(__x86_64__)
    "This atshost.exe loads 64-bit plug-ins; the one in the folder above loads 32-bit ones.\n"
#else
    "This atshost.exe loads 32-bit plug-ins; the one in its x64 folder loads 64-bit ones.\n"
#endif
    ;

#ifndef _WIN32
// Validation loads the DLL itself, which only the Windows build can.
int ValidateNeedsWindows(int argc, char** argv) {
    std::string args;
    for (int i = 2; i < argc; ++i) args += std::string(" ") + argv[i];
    const bool help =
        argc == 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0);
    std::FILE* out = help ? stdout : stderr;
    std::fprintf(out,
                 "atshost validate loads a plug-in DLL and calls it, which only atshost.exe can "
                 "do; this build plays the plug-in logic linked into it. Here, run it under "
                 "Wine:\n  tools/wine.sh dist/atshost.exe validate%s\n",
                 args.empty() ? " PLUGIN.dll" : args.c_str());
    return help ? atshost::kExitSuccess : atshost::kExitUnusable;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Paths are kept in UTF-8; the argv Windows hands over is in its code page, which cannot spell
    // every file name, so the arguments are taken from the wide command line.
    static std::vector<std::string> utf8 = atshost::Utf8Arguments();
    static std::vector<char*> pointers;
    if (!utf8.empty()) {
        for (std::string& a : utf8) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        argc = static_cast<int>(utf8.size());
        argv = pointers.data();
    }
#endif
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return atshost::kExitSuccess;
    }
    if (command == "--version") {
        std::printf("atshost %s, a stand-in host for BVE 4 ATS plug-ins (interface 0x%X)\n",
                    kVersion, static_cast<unsigned>(ats::kInterfaceVersion));
        return atshost::kExitSuccess;
    }
    if (command == "run") return atshost::RunCommand(argc, argv);
    if (command == "check-train") return atshost::CheckTrain(argc, argv);
    if (command == "import") return atshost::ImportCommand(argc, argv);
    if (command == "explain") return atshost::ExplainCommand(argc, argv);
#ifdef _WIN32
    if (command == "validate") {
        std::string other;
        if (argc >= 3 && !atshost::PluginMachineFits(argv[2], argc, argv, other)) {
            std::fprintf(stderr, "atshost: %s\n", other.c_str());
            return atshost::kExitUnusable;
        }
        return atshost::Validate(argc, argv);
    }
    // The hidden half of a supervised command: the process that loads the plug-in.
    if (atshost::ChildSide::Attach(argc, argv)) {
        if (std::strcmp(argv[2], "validate") == 0) return atshost::ValidateChild(argc, argv);
        if (std::strcmp(argv[2], "run") == 0) return atshost::RunChild(argc, argv);
        return atshost::kExitUnusable;
    }
#else
    if (command == "validate") return ValidateNeedsWindows(argc, argv);
#endif
    if (command.empty()) {
        std::fprintf(stderr, "atshost: which command?\n\n%s", kUsage);
    } else {
        std::fprintf(stderr, "atshost: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    }
    return atshost::kExitUnusable;
}
