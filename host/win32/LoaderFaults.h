// Faults in the plug-in's own code while the loader runs it: its DllMain and its TLS callbacks,
// at LoadLibrary and FreeLibrary. The loader itself catches such a fault (Wine's does: the load
// then fails, or, in a TLS callback, goes on), before any handler of the probe's could, so each
// is watched as it is raised (a vectored handler that only looks, and only during the loader's
// calls) and named by where it struck: "its DllMain faulted: access violation writing 0x00000000
// at 0x6A801010 (plugin.dll+0x1010)".
#pragma once

#include <string>

namespace atshost {

// From now on until EndLoaderWatch, the module the loader maps from this file (a full path) is
// watched.
void WatchLoaderFaults(const std::wstring& fullPath);
void EndLoaderWatch();

// The first fault met in the watched module since WatchLoaderFaults, described, or "".
std::string TakeLoaderFault();

// Whether address lies in the code the loader runs of the watched module, and which: "its
// DllMain", "its TLS callback at plugin.dll+0x1020"; "" when it is not the module's.
std::string LoaderCodeAt(const void* address);

}  // namespace atshost
