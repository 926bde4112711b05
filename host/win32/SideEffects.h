// What a plug-in did besides its calls while a supervised run played it, as notes for a person
// beside the run's summary: the exception handlers it registered, the processes it started, the
// files it created, changed or removed beside itself or in the folder it was run in.
#pragma once

#include <string>
#include <vector>

#include "host/win32/HandlerWatch.h"
#include "host/win32/Supervisor.h"
#include "host/win32/WorkFolder.h"

namespace atshost {

// "the plug-in registers a first vectored exception handler at ...: it sees every fault ...".
std::string NoteOn(const HandlerRegistration& registration);

// The processes the children of supervisor started, and what differs in the plug-in's folder
// from before and in workFolder (empty: none), a note each.
std::vector<std::string> SideEffects(Supervisor& supervisor, const FolderPicture& before,
                                     const std::string& workFolder);

}  // namespace atshost
