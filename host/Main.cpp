// atshost: the simulator's part, played from a scenario file, for any BVE 4 ATS plug-in.
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands/explain/ExplainCommand.h"
#include "host/commands/import/ImportCommand.h"
#include "abi/HostRecords.h"
#include "host/cli/CommandLine.h"
#include "host/commands/check-train/CheckTrain.h"
#include "host/commands/diff/DiffCommand.h"
#include "host/commands/run/RunCommand.h"
#include "host/platform/ExitStatus.h"
#include "host/text/Nearest.h"

#ifdef _WIN32
#include "host/commands/run/SupervisedRun.h"
#include "host/commands/validate/Validate.h"
#include "host/platform/WideText.h"
#include "host/win32/Supervisor.h"
#include "host/CheckTrainPlugins.h"
#endif

#ifndef ATSHOST_VERSION
#error "ATSHOST_VERSION comes from the top CMakeLists.txt's project() version"
#endif

namespace {

// One string literal whose closing lines depend on the platform and word size of the build; the
// lone semicolon after the last branch ends it.
const char kUsage[] =
    "usage: atshost COMMAND [ARGUMENTS]\n"
    "\n"
    "  run SCENARIO ...       play scenarios on a plug-in; a summary, traces, charts, CI results\n"
    "                         (a recording made by AtsRecorder.dll is replayed)\n"
    "  import RECORDING -o FILE.scenario   a recording as a scenario whose run is its replay\n"
    "  explain RECORDING      what the simulator did in a recording; which host profile it is\n"
    "  validate PLUGIN.dll    check a plug-in DLL the way the simulator will use it\n"
    "  check-train FOLDER     check a train's plug-in and wiring the way the simulator reads them\n"
    "  diff A.csv B.csv       compare two traces cell by cell; --html: a page of both runs\n"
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

// Only the candidates for the suggestion on an unknown command; main compares the names itself. A
// new command must be added in both places, and in the usage text and the "which command?"
// message.
constexpr std::string_view kCommands[] = {"run",  "validate", "check-train",
                                          "diff", "import",   "explain"};

#ifndef _WIN32
// Validation loads the DLL itself, which only the Windows build can.
int ValidateNeedsWindows(int argc, char** argv) {
    // The arguments after the command name, put back together so that the message shows the full
    // command to run under Wine; with none, a sample file name takes their place.
    std::string args;
    for (int i = 2; i < argc; ++i) args += std::string(" ") + argv[i];
    // Help counts only as the sole argument. It then goes to standard output with success, while
    // in other cases the same text is an error on standard error.
    const bool help =
        argc == 3 && (std::string_view(argv[2]) == "--help" || std::string_view(argv[2]) == "-h");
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

// Settles the arguments first, then the child process role, then the options, and last the
// command, whose function supplies the exit status.
int main(int argc, char** argv) {
#ifdef _WIN32
    // Paths are kept in UTF-8; the argv Windows hands over is in its code page, which cannot spell
    // every file name, so the arguments are taken from the wide command line.
    static std::vector<std::string> utf8 = atshost::Utf8Arguments();
    // Static, like the strings it points into, because argv refers to both until the program ends.
    // The strings must not be changed after this, or the pointers could dangle.
    static std::vector<char*> pointers;
    // When no wide arguments were obtained, the original argc and argv stay in use.
    if (!utf8.empty()) {
        for (std::string& a : utf8) pointers.push_back(a.data());
        // argv ends with a null pointer by convention; argc is taken from the strings and so does
        // not count it.
        pointers.push_back(nullptr);
        argc = static_cast<int>(utf8.size());
        argv = pointers.data();
    }
    // The hidden half of a supervised command: the process that loads the plug-in.
    if (argc >= 3 && std::string_view(argv[1]) == atshost::kChildCommand) {
        // The job's name comes third and its own arguments follow, so with argc at 3 the list is
        // empty. This runs before the command line is parsed, which keeps the child command out of
        // the usage text.
        const std::string_view job = argv[2];
        const std::vector<std::string> args(argv + 3, argv + argc);
        // Each returns only when its command line is not a supervisor's.
        const int status = job == "validate" ? atshost::ValidateChild(args)
                           : job == "run"    ? atshost::RunChild(args)
                                             : atshost::kExitUnusable;
        // Reached when a child function returns or the job is unknown, so someone typed the
        // command by hand.
        std::fprintf(stderr,
                     "atshost: %s is started by atshost itself, as the process that loads "
                     "a plug-in\n",
                     atshost::kChildCommand);
        return status;
    }
#endif
    atshost::CommandLine line("atshost", kUsage);
    std::vector<std::string> words;
    bool version = false;
    line.Flag("--version", version, "the version of atshost");
    line.Words(words);
    // Options after the command's name are left for that command: "atshost diff --help" asks for
    // diff's help, not this one.
    line.StopAtFirstWord();
    if (!line.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
        return atshost::kExitUnusable;
    }
    const std::string command = words.empty() ? "" : words[0];
    // The word help works like --help. Help is tested before the version, so giving both options
    // prints the usage.
    if (line.help() || command == "help") {
        std::fputs(kUsage, stdout);
        return atshost::kExitSuccess;
    }
    if (version) {
        std::printf("atshost %s, a stand-in host for BVE 4 ATS plug-ins (interface 0x%X)\n",
                    ATSHOST_VERSION, static_cast<unsigned>(ats::kInterfaceVersion));
        return atshost::kExitSuccess;
    }
    // Each command reads its own arguments, after its name, which words begin with.
    const int commandArgc = static_cast<int>(words.size()) + 1;
    // Points one element before the command's name, so that each command finds its name at index 1
    // and its arguments from index 2, as if it were the program's own argv. "atshost run
    // a.scenario" has argc 3 and two words, which gives an offset of 0.
    char** const commandArgv = argv + (argc - commandArgc);
    if (command == "run") return atshost::RunCommand(commandArgc, commandArgv);
    if (command == "check-train") {
#ifdef _WIN32
        // The two builds differ only in the object that stands for the plug-in side; CheckTrain is
        // called the same way with either. The object is kept in main, so it lives until that call
        // returns.
        const auto plugins = atshost::CheckTrainPlugins(commandArgc, commandArgv);
#else
        const auto plugins = atshost::checktrain::FilesOnlySide(commandArgc, commandArgv);
#endif
        return atshost::CheckTrain(commandArgc, commandArgv, *plugins);
    }
    if (command == "diff") return atshost::DiffCommand(commandArgc, commandArgv);
    if (command == "import") return atshost::ImportCommand(commandArgc, commandArgv);
    if (command == "explain") return atshost::ExplainCommand(commandArgc, commandArgv);
#ifdef _WIN32
    if (command == "validate") return atshost::Validate(commandArgc, commandArgv);
#else
    if (command == "validate") return ValidateNeedsWindows(commandArgc, commandArgv);
#endif
    if (command.empty()) return line.Refuse("which command? run, validate, check-train, diff, import or explain");
    // Empty when there is nothing to suggest, in which case the refusal below ends after the
    // unknown name.
    const std::string near = atshost::DidYouMean(
        command, std::vector<std::string_view>(std::begin(kCommands), std::end(kCommands)), "'",
        "'");
    return line.Refuse("unknown command '" + command + "'" + (near.empty() ? "" : ": " + near));
}
