// The DLL's entry point: the module is remembered for finding the settings beside it; everything
// else waits for the first call, since a DLL may not load another while the system loads it.
#include "recorder/Recorder.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        atsrec::recorder.self = module;
    } else if (reason == DLL_PROCESS_DETACH) {
        // A null reserved: FreeLibrary; otherwise the process is ending.
        atsrec::ShutDown(reserved != nullptr);
    }
    return TRUE;
}
