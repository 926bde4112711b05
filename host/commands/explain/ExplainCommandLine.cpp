/*
 * Reads the command line of atshost explain: at most one recording name, and a request for help.
 * Mistakes are printed here together with the usage, so the caller has just the status to pass on.
 */
#include "host/commands/explain/ExplainCommandLine.h"

#include <cstdio>

#include "host/platform/ExitStatus.h"

namespace atshost {

namespace {

const char kExplainUsage[] =
    "usage: atshost explain RECORDING\n"
    "\n"
    "Prints what the simulator did in a recording made by AtsRecorder.dll, in the terms of the\n"
    "host profiles: the host and its version, each load of the recorder, the version calls, what\n"
    "followed each Initialize, the handle setters, horns, the order of doors, signals and beacons\n"
    "before a frame, frames with no time passed or split, the arrays kept or fresh, the sound\n"
    "write-back, Dispose, the threads and the frame interval (median, 99th percentile); then each\n"
    "host profile row by row against it, and which one it matches.\n"
    "\n"
    "options:\n"
    "  --help              this text\n"
    "\n"
    "exit status: 0 a host profile matches the recording with no differences; 1 none does (the\n"
    "differences are listed); 2 an unreadable recording or command line.\n";

int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost explain: %s\n\n%s", message.c_str(), kExplainUsage);
    return kExitUnusable;
}

}  // namespace

const char* ExplainUsage() { return kExplainUsage; }

int ParseExplainCommandLine(int argc, char** argv, ExplainCommandLine& c) {
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested while options are still open, so a second "--" is taken as the name of a
        // recording.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            // Parsing goes on after --help, so a later unknown option or second recording still
            // ends in an error.
            c.help = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // The size test lets a lone "-" through as a recording name.
            return Unusable("unknown option " + arg);
        } else if (!c.recording.empty()) {
            // A name already stored marks the second one. An empty argument stores nothing that
            // this test can see, and if no other name follows it ends at "which recording?" below.
            return Unusable("one recording at a time: " + c.recording + ", then " + arg);
        } else {
            c.recording = arg;
        }
    }
    if (c.help) return kExitSuccess;
    if (c.recording.empty()) return Unusable("which recording?");
    return kExitSuccess;
}

}  // namespace atshost
