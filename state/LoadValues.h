// For a program that links the plug-in logic instead of loading the DLL: what a fresh load of the
// DLL does to the state, which a linked program cannot get by unloading.
#pragma once

namespace ats {

void RestoreLoadValues();

}  // namespace ats
