// Paths as the system resolves them.
#pragma once

#include <string>

namespace atshost {

// The full path of path, resolved against the working folder without looking at the disk (".."
// and "." taken out); path itself if it cannot be resolved. UTF-8 in and out; on Windows of any
// length (GetFullPathNameW).
std::string FullPath(const std::string& path);

}  // namespace atshost
