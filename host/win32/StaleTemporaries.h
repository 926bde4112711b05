// Temporary files that an earlier run left beside an output (TARGET.partial-PID-N and the like):
// atshost.exe creates each marked for deletion, so that the system removes it however the process
// ends, but under Wine without a console a signal can end a run before the mark has taken
// effect. The next run that writes the same output removes them, when the process that made
// them no longer runs, and says so.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// Removes the temporary files left beside target by processes that no longer run, and returns
// their names.
std::vector<std::string> RemoveStaleTemporaries(const std::string& target);

// The output a temporary file belongs to ("trace.csv" for "trace.csv.partial-12-1"), or "" when
// path names no temporary file.
std::string TargetOfTemporary(const std::string& path);

// "atshost: removed 2 files an earlier run that was ended left beside trace.csv: ...", or "".
std::string SayRemoved(const std::string& target, const std::vector<std::string>& removed);

}  // namespace atshost
