/*
 * Turns the arguments after atshost import into an ImportCommandLine in one pass, left to right.
 * The loop stops at the first mistake, which goes to stderr with the whole usage; what is missing
 * is checked after the loop, once everything given is known. No file is touched here: a name is
 * only checked for being there.
 */
#include "host/commands/import/ImportCommandLine.h"

#include <cstdio>

#include "host/platform/ExitStatus.h"

namespace atshost {

namespace {

const char kImportUsage[] =
    "usage: atshost import RECORDING -o FILE.scenario\n"
    "\n"
    "Writes a recording made by AtsRecorder.dll as a scenario: every call with the values the\n"
    "simulator passed, bit for bit (each frame with the whole vehicle state), the host's own\n"
    "values in its arrays before a frame (preset) and fresh arrays where it passed them, and\n"
    "after each frame an expect line with what the plug-in answered. atshost run of the scenario\n"
    "writes the same trace as the replay of the recording, and it can be edited as any other.\n"
    "\n"
    "options (--opt VALUE or --opt=VALUE):\n"
    "  -o, --output FILE   the scenario to write (a regular file or none; written whole or not\n"
    "                      at all)\n"
    "  --help              this text\n"
    "\n"
    "exit status: 0 written; 2 an unusable recording, output or command line; 130 interrupted\n"
    "(nothing written).\n";

// Returns the status, so that a caller can say what is wrong and leave in one return statement.
int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost import: %s\n\n%s", message.c_str(), kImportUsage);
    return kExitUnusable;
}

}  // namespace

const char* ImportUsage() { return kImportUsage; }

int ParseImportCommandLine(int argc, char** argv, ImportCommandLine& c) {
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // After "--" every argument is taken as the recording, so that a name starting with '-'
        // can be given.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            c.help = true;
            continue;
        }
        // A lone "-" is too short for an option and counts as the recording's name.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!c.recording.empty()) {
                return Unusable("one recording at a time: " + c.recording + ", then " + arg);
            }
            c.recording = arg;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only the first '=' splits: --output=a=b.scenario gives the option --output and the value
        // a=b.scenario.
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg != "-o" && arg != "--output") return Unusable("unknown option " + arg);
        if (!hasValue) {
            if (i + 1 >= argc) return Unusable(arg + " needs a file name");
            // The next argument is taken as it stands, even one that starts with '-'; ++i keeps
            // the loop from reading it again.
            value = argv[++i];
        }
        if (value.empty()) return Unusable(arg + " needs a file name");
        c.output = value;
    }
    // Help comes before the checks for missing names, so that --help alone succeeds.
    if (c.help) return kExitSuccess;
    if (c.recording.empty()) return Unusable("which recording?");
    if (c.output.empty()) return Unusable("where to? (-o FILE.scenario)");
    return kExitSuccess;
}

}  // namespace atshost
