// The functions behind the registry's rows, by family; each records its findings in the context.
#pragma once

#include "host/commands/validate/Context.h"

namespace atshost::validate {

// file (FileChecks.cpp): the DLL on disk, before any of its code runs.
void CheckPeFile(Context& c);
void CheckImports(Context& c);
void CheckVersionResource(Context& c);

// exports (ExportChecks.cpp)
void CheckLoad(Context& c);
void CheckExports(Context& c);
void CheckInterfaceVersion(Context& c);
void CheckCallsReturn(Context& c);

// convention (ConventionChecks.cpp)
void CheckStackBytes(Context& c);
void CheckCalleeSaved(Context& c);
void CheckMachineState(Context& c);
void CheckElapseResult(Context& c);
void CheckCallMemory(Context& c);

// lifecycle (LifecycleChecks.cpp)
void CheckCallingOrder(Context& c);
void CheckElapseBeforeInitialize(Context& c);
void CheckRepeatedLoadDispose(Context& c);
void CheckUnloadReload(Context& c);
void CheckReloadWithoutDispose(Context& c);
void CheckDeterminism(Context& c);
void CheckUninitialisedReads(Context& c);

// outputs (OutputChecks.cpp)
void CheckArrayBounds(Context& c);
void CheckSoundCommands(Context& c);
void CheckHandleRange(Context& c);
void CheckDeclaredPanelSlots(Context& c);
void CheckDeclaredSoundSlots(Context& c);

// robustness (RobustnessChecks.cpp)
void CheckRobustness(Context& c);

// host (HostChecks.cpp): what real hosts do that the usual calling order does not show.
void CheckHostValues(Context& c);
void CheckFloatingPointTraps(Context& c);
void CheckThreadAffinity(Context& c);
void CheckArrayLifetime(Context& c);
void CheckPluginThreads(Context& c);
void CheckSlowCalls(Context& c);

// process (ProcessChecks.cpp): what the plug-in did to the process and the system while the other
// checks ran, as the children and the supervisor saw it (Context::seen).
void CheckExceptionHandlers(Context& c);
void CheckChildProcesses(Context& c);
void CheckFilesWritten(Context& c);

}  // namespace atshost::validate
