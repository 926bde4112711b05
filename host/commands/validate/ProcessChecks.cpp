// What the plug-in did to the process and to the system while the other checks ran: the exception
// handlers it registered, the processes it started, the files it wrote, and the calls that took
// longer than a frame. Each is a warning: a host survives them, but a vehicle author should know.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "host/commands/validate/Checks.h"

namespace atshost::validate {

namespace {

// Each thing seen for the check as a warning under summary (which "N " precedes when there are
// several), or PASS with pass when nothing was seen.
void ConcludeSeen(Context& c, const std::vector<Detail>& seen, const std::string& pass,
                  const std::string& one, const std::string& several) {
    for (const Detail& d : seen) c.Warning(d.text, d);
    const std::string first = seen.empty() ? std::string() : ": " + seen.front().text;
    c.Conclude(pass, "",
               seen.size() == 1 ? one + first
                                : std::to_string(seen.size()) + " " + several + first + " (and " +
                                      std::to_string(seen.size() - 1) + " more)");
}

}  // namespace

std::string Field(const Detail& d, const std::string& key) {
    for (const auto& [k, v] : d.fields) {
        if (k == key) return v;
    }
    return "";
}

// A call slower than a frame once may be the machine's doing (a busy machine stalls any program
// now and then): an export is slow when its calls were, at least twice and in at least one call
// in kSlowShare.
constexpr long kLeastSlowCalls = 2;
constexpr long kSlowShare = 100;

void CheckExceptionHandlers(Context& c) {
    ConcludeSeen(c, c.Seen(),
                 "no vectored exception handler or unhandled-exception filter registered through "
                 "its imports",
                 "it registers a handler that sees faults before the host's own handlers, and can "
                 "hide them",
                 "handlers that see faults before the host's own handlers, and can hide them");
}

void CheckChildProcesses(Context& c) {
    ConcludeSeen(c, c.Seen(), "no process started",
                 "it starts a process, which a simulator would leave running after the plug-in",
                 "processes started, which a simulator would leave running after the plug-in");
}

void CheckFilesWritten(Context& c) {
    ConcludeSeen(c, c.Seen(),
                 "no file created or changed in its working folder or beside the plug-in",
                 "it writes a file where the simulator runs or beside itself",
                 "files written where the simulator runs or beside the plug-in");
}

// What a host calls while it loads the train, or a station after a jump, where no frame waits on
// the call: taking longer than a frame there stalls nothing a driver sees.
bool CalledWhileLoading(const std::string& name) {
    static constexpr std::string_view kLoading[] = {"Load", "Dispose", "GetPluginVersion",
                                                    "SetVehicleSpec", "Initialize"};
    return std::find(std::begin(kLoading), std::end(kLoading), name) != std::end(kLoading);
}

void CheckSlowCalls(Context& c) {
    std::vector<Detail> slow;
    for (Detail d : c.Seen()) {
        if (CalledWhileLoading(Field(d, "export"))) continue;
        const long n = std::atol(Field(d, "slow calls").c_str());
        const long calls = std::atol(Field(d, "calls").c_str());
        if (n < kLeastSlowCalls || n * kSlowShare < calls) continue;
        d.text += "; " + std::to_string(n) + " of " + std::to_string(calls) + " calls of " +
                  Field(d, "export") + " took longer than a frame";
        slow.push_back(d);
    }
    ConcludeSeen(c, slow,
                 "every call made while the train runs returned within a frame at 60 Hz "
                 "(16.7 ms)",
                 "a call takes longer than a frame at 60 Hz (16.7 ms): the simulator stalls",
                 "exports take longer than a frame at 60 Hz (16.7 ms): the simulator stalls");
}

}  // namespace atshost::validate
