// The sixteen functions the host calls, declared from their list (abi/ExportList.h). In the 32-bit
// Windows DLL they follow the Windows API convention (the callee removes its arguments); built
// natively they are plain C functions with the same names, so tests and the stand-in host call
// exactly what the simulator calls.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"

// The DLL is optimised as a whole program, so the exports say that they are its entry points.
#if defined(_WIN32) && defined(__i386__)
#define ATS_CALL __attribute__((externally_visible)) __stdcall
#elif defined(_WIN32)
#define ATS_CALL __attribute__((externally_visible))
#else
#define ATS_CALL
#endif

extern "C" {

#define ATS_DECLARE_EXPORT(name, result, parameters, stackBytes) result ATS_CALL name parameters;
ATS_EXPORTS(ATS_DECLARE_EXPORT)
#undef ATS_DECLARE_EXPORT

}  // extern "C"
