/*
 * Finds and deletes temporaries whose maker has ended. RemoveStaleTemporaries lists the target's
 * folder, takes the process id out of each matching name and deletes the file only if that process
 * is gone; SayRemoved words the result.
 */
#include "host/win32/StaleTemporaries.h"

#include <windows.h>

#include <cstdlib>

#include "host/platform/WideText.h"
#include "host/win32/WorkFolder.h"

namespace atshost {

namespace {

// The tags of the temporary files beside an output (host/platform/Files.h).
constexpr const char* kTags[] = {".partial-", ".scratch-", ".cases-", ".compare-"};

// Whether name is TARGET + tag + "PID-N", with the PID in pid.
bool Temporary(const std::string& name, const std::string& target, unsigned long& pid) {
    // The size test also rules out the target itself.
    if (name.size() <= target.size() || name.compare(0, target.size(), target) != 0) return false;
    for (const char* tag : kTags) {
        const std::string rest = name.substr(target.size());
        if (rest.rfind(tag, 0) != 0) continue;
        char* end = nullptr;
        // For "trace.csv.partial-12-1" beside trace.csv this reads 12 and stops at the dash, which
        // must follow.
        pid = std::strtoul(rest.c_str() + std::string(tag).size(), &end, 10);
        return end != nullptr && *end == '-';
    }
    return false;
}

bool Running(unsigned long pid) {
    if (pid == GetCurrentProcessId()) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // Access denied means that the process exists, so its file is kept; other failures count as
    // ended.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled once the process ends, so a wait of zero that times out means
    // it still runs. An id since given to another process also counts as running, and the file
    // stays.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace

std::string TargetOfTemporary(const std::string& path) {
    for (const char* tag : kTags) {
        // The last occurrence counts, as the output's own name may contain a tag; at > 0 demands
        // that something stands before it.
        const std::size_t at = path.rfind(tag);
        if (at != std::string::npos && at > 0) return path.substr(0, at);
    }
    return "";
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& target) {
    std::vector<std::string> removed;
    const std::string folder = FolderOf(target);
    // The added 1 skips the separator after the folder.
    const std::string name = target.substr(folder.empty() ? 0 : folder.size() + 1);
    for (const auto& [file, what] : Picture(folder).files) {
        unsigned long pid = 0;
        if (what.folder || !Temporary(file, name, pid) || Running(pid)) continue;
        const std::string path = (folder.empty() ? "" : folder + "\\") + file;
        // A file that cannot be deleted is left out of the list, so the message names only what is
        // gone.
        if (DeleteFileW(Wide(path).c_str())) removed.push_back(file);
    }
    return removed;
}

std::string SayRemoved(const std::string& target, const std::vector<std::string>& removed) {
    if (removed.empty()) return "";
    std::string list;
    for (const std::string& r : removed) list += (list.empty() ? "" : ", ") + r;
    return "atshost: removed " + std::to_string(removed.size()) +
           (removed.size() == 1 ? " temporary file" : " temporary files") + " left beside " +
           target + " by an earlier run that was ended before it could remove them: " + list + "\n";
}

}  // namespace atshost
