// What real hosts do beyond the usual calling order: the whole range of key codes and horns they
// send, the floating-point traps some run with, calls from two threads, arrays copied per call,
// and what becomes of the threads a plug-in starts.
#include <windows.h>

#include <limits>
#include <set>

#include "host/commands/validate/Checks.h"
#include "host/commands/validate/Drive.h"
#include "host/win32/Faults.h"

namespace atshost::validate {

namespace {

constexpr std::int32_t kLastHostKey = 38;
constexpr std::int32_t kLastHostHorn = 3;
// The x87 control word and MXCSR of a host that traps invalid operations, division by zero and
// overflow: the usual settings (double precision; all masked) with those three masks cleared.
constexpr std::uint32_t kTrappingX87 = 0x027F & ~(0x01u | 0x04u | 0x08u);
constexpr std::uint32_t kTrappingMxcsr = 0x1F80 & ~(0x0080u | 0x0200u | 0x0400u);
// The x87 status word's flags of those three exceptions, pending when the call returns.
constexpr std::uint32_t kX87TrappedFlags = 0x01u | 0x04u | 0x08u;
// How long the plug-in's threads get to end after Dispose.
constexpr DWORD kThreadGraceMs = 50;

struct Recorded {
    std::string call;
    FrameOutput out;
};

}  // namespace

void CheckHostValues(Context& c) {
    Harness& h = *c.h;
    if (h.Fresh() && c.Returned(h.Void(kLoad)) &&
        c.Returned(h.Call(kSetVehicleSpec, &kDriveVehicle, "SetVehicleSpec(8, 5, ...)")) &&
        c.Returned(h.Int(kInitialize, ats::kStartServiceBrake))) {
        std::int32_t t = 0;
        for (std::int32_t key = 0; key <= kLastHostKey; ++key) {
            if (!c.Returned(h.Int(kKeyDown, key)) || !c.Returned(h.Frame(t += 16, 10.0f)) ||
                !c.Returned(h.Int(kKeyUp, key)) || !c.Returned(h.Frame(t += 16, 10.0f))) {
                break;
            }
        }
        for (std::int32_t horn = 0; horn <= kLastHostHorn; ++horn) {
            if (!c.Returned(h.Int(kHornBlow, horn)) || !c.Returned(h.Frame(t += 16, 10.0f))) break;
        }
        c.Returned(h.Void(kDispose));
    }
    c.Conclude("key codes 0 to 38 pressed and released and horns 0 to 3 blown, each with frames",
               "a key code or horn value that real hosts send faulted");
}

void CheckFloatingPointTraps(Context& c) {
    Harness& h = *c.h;
    const float speeds[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            0.0f,
                            80.0f};
    std::set<std::string> pending;
    // No host known unmasks the traps: what faults here breaks only in a host that does.
    c.faultsWarn = true;
    std::string firstPending;
    if (h.Fresh() && c.Returned(h.Void(kLoad)) &&
        c.Returned(h.Call(kSetVehicleSpec, &kDriveVehicle, "SetVehicleSpec(8, 5, ...)")) &&
        c.Returned(h.Int(kInitialize, ats::kStartServiceBrake))) {
        h.settings.x87Control = kTrappingX87;
        h.settings.mxcsr = kTrappingMxcsr;
        std::int32_t t = 0;
        for (int round = 0; round < 2; ++round) {
            for (float speed : speeds) {
                const CallOutcome o = h.Frame(t += 16, speed);
                if (!c.Returned(o)) continue;
                if ((o.r.x87Status & kX87TrappedFlags) != 0 && pending.insert(o.call).second) {
                    const std::string text =
                        o.call + " returns with an x87 exception pending (status word " +
                        Hex(o.r.x87Status) +
                        "): it faults in the host's next floating-point instruction";
                    if (firstPending.empty()) firstPending = text;
                    c.Warning(text, {"", {{"call", o.call}, {"x87 status", Hex(o.r.x87Status)}}});
                }
            }
        }
        h.settings.x87Control = 0;
        h.settings.mxcsr = 0;
        c.Returned(h.Void(kDispose));
    }
    const std::string& first = !c.FirstFault().empty() ? c.FirstFault() : firstPending;
    c.Conclude(
        "NaN, infinite and denormal speeds with invalid-operation, overflow and "
        "divide-by-zero traps unmasked: no fault",
        "a call faulted while the speeds were tried",
        "a special speed would fault if a host unmasked floating-point traps, which no known host "
        "does (a NaN check before comparing, or the traps masked around the arithmetic, avoids "
        "it): " +
            first);
}

void CheckThreadAffinity(Context& c) {
    // The second thread's stack is new: unfilled, it would hold other leftovers than the first's.
    const FilledCalls alike(*c.h, kFillA);
    std::vector<Recorded> one, two;
    const bool ok = PlayHostOrder(c, [&](const CallOutcome& o, const FrameOutput& out) {
        one.push_back({o.call, out});
    });
    if (ok && PlayHostOrder(
                  c,
                  [&](const CallOutcome& o, const FrameOutput& out) {
                      two.push_back({o.call, out});
                  },
                  nullptr, true)) {
        for (std::size_t n = 0; n < one.size() && n < two.size(); ++n) {
            const FrameOutput& a = one[n].out;
            const FrameOutput& b = two[n].out;
            if (a.panel == b.panel && a.sound == b.sound && a.command.brake == b.command.brake &&
                a.command.power == b.command.power && a.command.reverser == b.command.reverser) {
                continue;
            }
            c.Problem("frame " + std::to_string(n) + ", " + one[n].call +
                          ": its outputs differ when Elapse is called from another thread than "
                          "Load (thread-local state?)",
                      {"", {{"frame", std::to_string(n)}, {"call", one[n].call}}});
            break;
        }
    }
    c.Conclude(
        "the same outputs with Load, SetVehicleSpec and Initialize on one thread and the "
        "rest on another",
        "the plug-in depends on the thread that calls it");
}

void CheckArrayLifetime(Context& c) {
    const int size = c.options.arraySize != 0 ? c.options.arraySize : ats::kHostArraySize;
    c.owns = [&](const CallOutcome& o) {
        return c.h->ArraySlot(o).find("earlier frame") != std::string::npos;
    };
    c.h->PlanArrays({size, GuardedArray::Against::kEnd, true});
    PlayHostOrder(c, nullptr);
    c.h->PlanArrays({size, GuardedArray::Against::kEnd, false});
    c.Conclude("no use of an earlier frame's arrays when each frame gets a fresh pair",
               "the plug-in keeps the arrays of a frame and uses them later, which a host that "
               "copies the arrays per call does not allow");
}

void CheckPluginThreads(Context& c) {
    std::set<DWORD> started;
    PlayHostOrder(c, nullptr, [&](const CallOutcome& o) {
        // A snapshot of the threads is slow: look where plug-ins start threads, at Load and
        // Initialize, and at the end.
        if (o.call.rfind("Load", 0) != 0 && o.call.rfind("Initialize", 0) != 0 &&
            o.call.rfind("Dispose", 0) != 0) {
            return;
        }
        for (DWORD id : c.h->PluginThreads()) started.insert(id);
    });
    if (!c.HasProblems() && !c.IsBlocked()) {
        Sleep(kThreadGraceMs);
        for (DWORD id : c.h->PluginThreads()) {
            c.Problem("thread " + std::to_string(id) +
                          ", started in the plug-in's code, still runs after Dispose: it runs "
                          "on in unloaded code when the host frees the DLL",
                      {"", {{"thread", std::to_string(id)}}});
        }
    }
    c.Conclude(started.empty() ? "the plug-in starts no threads"
                               : "each of the " + std::to_string(started.size()) +
                                     " threads the plug-in starts has ended by Dispose",
               "threads of the plug-in outlive Dispose");
}

}  // namespace atshost::validate
