// The CSV trace: a row per frame (frame, time, speed, the four handle fields, then a column per
// slot the plug-in changed during the run and, under a chosen host, per sound slot it acted on),
// made from the scratch trace at the run's end.
#pragma once

#include <string>

namespace atshost {

// The fourth handle field's column: the constant-speed command (0 keep, 1 on, 2 off). Traces
// written before it had a name call it kOldConstantSpeedColumn, which a golden trace may still.
inline constexpr const char* kConstantSpeedColumn = "constantSpeed";
inline constexpr const char* kOldConstantSpeedColumn = "reserved";

// Turns the frames recorded at scratchPath into the CSV trace at csvPath: frame, time, speed,
// the four handle fields, then a column per slot the plug-in changed during the run.
bool WriteTrace(const std::string& scratchPath, const std::string& csvPath, bool markUnwritten,
                bool showProgress, std::string& error);

}  // namespace atshost
