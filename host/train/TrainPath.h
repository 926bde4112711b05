// File references in train files resolved as openBVE resolves them: the path split at '/' and
// '\', a part of periods alone going up (".." one folder, "..." two), each part taken as written
// or else matched to an entry of the folder ignoring case, and a drive or one of : * ? " < > |
// refused as malformed. Paths are UTF-8, as atshost keeps them on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost::train {

enum class Resolution {
    kExact,         // every part found as written
    kIgnoringCase,  // found, but some part only by ignoring case
    kMissing,       // some part is not there
    kMalformed,     // the host refuses the path itself
};

struct ResolvedPath {
    Resolution resolution = Resolution::kMissing;
    std::string path;    // the file found on disk; when missing, how far it got and the rest
    std::string reason;  // kMalformed: why; kIgnoringCase: the part and its name on disk
};

// The reference relative, as written in a file of folder, resolved against folder.
ResolvedPath ResolveTrainPath(const std::string& folder, std::string_view relative);

bool Found(const ResolvedPath& resolved);

// The names of the entries of folder, in the order the system lists them; empty if it cannot be
// listed.
std::vector<std::string> FolderEntries(const std::string& folder);

// folder joined with name, with '/'.
std::string Join(const std::string& folder, std::string_view name);

// The folder holding path (the part before its last '/' or '\').
std::string FolderOf(const std::string& path);

// path shown relative to root when it lies inside it (with '/'), else as it is.
std::string Shown(const std::string& root, const std::string& path);

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// The size of the file at path; 0 if it cannot be told.
std::uint64_t FileSize(const std::string& path);

}  // namespace atshost::train
