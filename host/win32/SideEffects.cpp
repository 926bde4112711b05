/*
 * Words what a supervised run observed as notes for a person. SideEffects takes the started
 * processes from the supervisor, then pictures the plug-in's folder again and compares it with the
 * picture passed in, so it belongs after the run, with before taken ahead of it.
 */
#include "host/win32/SideEffects.h"

namespace atshost {

std::string NoteOn(const HandlerRegistration& r) {
    return "the plug-in registers " + DescribeRegistration(r) +
           (r.kind == HandlerRegistration::kUnhandledFilter
                ? ": it would decide what becomes of the faults nothing else handles (the run "
                  "kept its own in its place)"
                : ": it sees every fault before the host's own handlers, and can hide them");
}

std::vector<std::string> SideEffects(Supervisor& supervisor, const FolderPicture& before,
                                     const std::string& workFolder) {
    std::vector<std::string> notes;
    for (const StartedProcess& p : supervisor.TakeStartedProcesses()) {
        notes.push_back(
            "the plug-in started " +
            (p.commandLine.empty() ? "a process (id " + std::to_string(p.pid) +
                                         ") that ended before its command line could be read"
                                   : p.commandLine) +
            (p.call.empty() ? "" : " during or after " + p.call) +
            (p.outlived ? "; it still ran when the run ended, and was ended with it" : ""));
    }
    // The run's own temporary files may lie beside the plug-in too.
    auto ours = [](const std::string& name) {
        // Looked for anywhere in the name, because the output's own name stands before the tag and
        // the process id after it.
        for (const char* tag : {".partial-", ".scratch-", ".cases-", ".compare-"}) {
            if (name.find(tag) != std::string::npos) return true;
        }
        return false;
    };
    for (const std::string& line : Differences(before, Picture(before.folder), ours)) {
        notes.push_back("the plug-in " + line + " beside itself");
    }
    if (!workFolder.empty()) {
        // Compared with an empty picture, so whatever lies in the folder counts as the plug-in's
        // doing; this holds only if the folder was empty when the run began.
        for (const std::string& line : Differences(FolderPicture{}, Picture(workFolder))) {
            notes.push_back("the plug-in " + line +
                            " in the folder it was run in (the simulator's own folder, in a "
                            "simulator)");
        }
    }
    return notes;
}

}  // namespace atshost
