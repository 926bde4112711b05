// The few kernel32 functions AtsRecorder.dll imports, made of POSIX calls, so that bench.sh can
// map the recorder with PeImage and count it with our DLL behind it: files, the mapped view of the
// recording, the clocks, and LoadLibraryW / GetProcAddress / FreeLibrary through PeImage itself.
// Windows paths reach the files with '\' as '/'. Nothing more than the recorder's own use of each
// function is made: the resources of the host executable are none, every handle is this
// process's.
#pragma once

#include <string>

namespace atsbench {

// The path GetModuleFileNameW gives for a module mapped other than by the shim's LoadLibraryW.
void NameModule(const void* base, const std::string& path);

// The shim's function for kernel32's `function`, with the Windows calling convention of this
// build's machine; null for any other DLL or function. A PeImage ImportResolver.
void* Kernel32Import(const char* dll, const char* function);

}  // namespace atsbench
