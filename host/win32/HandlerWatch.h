// What a plug-in does to the process's exception handling: the vectored exception handlers, the
// vectored continue handlers and the unhandled-exception filters it registers. A vectored handler
// sees every fault before any frame's handler, the host's own included, so it can hide a fault
// from the host (a handler that makes a faulting page accessible and goes on); a filter decides
// what becomes of a fault nothing else handled. The plug-in's imports of these functions (in its
// import table, and what GetProcAddress gives it) are redirected here as the loader maps the DLL,
// before its DllMain runs: each registration is recorded and then made as asked, except a filter,
// which the supervised child keeps its own (its last chance must see what nothing handled). A
// plug-in that finds the functions by other means is not seen here; what its handler hides is
// found by what it changed (GuardedArray::Verify).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atshost {

struct HandlerRegistration {
    enum Kind { kVectoredException, kVectoredContinue, kUnhandledFilter };
    Kind kind = kVectoredException;
    bool first = false;          // a vectored one added ahead of those already there
    std::uintptr_t handler = 0;  // its address
    std::string call;  // the call into the plug-in in progress, or "" on a thread of its own
    bool leftAtUnload = false;  // still registered when the DLL was unloaded
};

// From now on, the module the loader maps from this file (a full path) has its imports watched.
// Call before loading the plug-in; the watch ends with EndPluginWatch.
void WatchPluginLoad(const std::wstring& fullPath);
void EndPluginWatch();

// The filter that a filter the plug-in sets does not replace (the supervised child's last
// chance); SetUnhandledExceptionFilter, redirected, answers with it as the filter in place.
void KeepUnhandledFilter(void* filter);

// A registration the watch could not see (a filter set by other means), found afterwards.
void NoteRegistration(const HandlerRegistration& registration);

// The registrations recorded since the last call, taken.
std::vector<HandlerRegistration> TakeHandlerRegistrations();

// Removes the vectored handlers the plug-in registered and never removed, before its DLL is
// unloaded: left registered, they would run in unloaded code at the process's next exception.
// Those it removes are recorded again, with leftAtUnload set.
void RemovePluginHandlers();

// "a first vectored exception handler at 0x6A801234 (plugin.dll+0x1234), registered in Load()".
std::string DescribeRegistration(const HandlerRegistration& registration);

}  // namespace atshost
