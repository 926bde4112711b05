// The part of check-train's report that loading a plug-in gave: the validator's lines, the
// discovery drive and the slots it saw written, for people under the plug-in's line and for CI
// as fields of its entry in the JSON report.
#pragma once

#include <cstdio>

#include "host/commands/check-train/Checks.h"
#include "host/outputs/ReportEmitter.h"

namespace atshost::checktrain {

// Indented lines under the plug-in's line; nothing for a DLL that is not usable.
void PrintPluginCode(std::FILE* out, const PluginLine& p);

// The fields of the plug-in's JSON object that loading it gave, as members of the object open in j.
void WritePluginCode(JsonEmitter& j, const PluginLine& p);

}  // namespace atshost::checktrain
