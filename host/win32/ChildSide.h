// The child's half of a supervised job (see host/win32/Supervisor.h): the pipe to the parent,
// the status block that names the call in progress, and the last line of fault handling. A fault
// that no guarded call recovers from (a non-continuable exception, a fault on a thread of the
// plug-in, a fault outside any call) is written into the status block and the child ends itself
// with kChildFaulted, since nothing in the process can be trusted after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/win32/Supervisor.h"

namespace atshost {

namespace child {
// The status block the child writes (a local one until Attach maps the parent's), and the
// lasting name its call field holds, if it holds one; here, so that a frame's call is bracketed
// inline.
inline ChildStatus localStatus = {0, 0, kNoIndex, kNoIndex, 0, 0, {}, {}, {}};
inline ChildStatus* status = &localStatus;
inline const char* lastingName = nullptr;
}  // namespace child

// How long the plug-in's own threads get to fault after a job's last call.
inline constexpr std::uint32_t kSettleMs = 100;

class ChildSide {
  public:
    // Opens the inherited handles the child's command line named (DeclareChildHandles) and
    // installs the fault handling; false if this process was not started by a supervisor.
    static bool Attach(const ChildHandles& handles);
    static bool Attached();

    // A path the child was given, in full as the supervisor's current folder makes it: to be
    // used once the child works in its own folder.
    static std::string InFull(const std::string& path);
    // Makes the folder the supervisor named the child's current folder, as the simulator's
    // folder is a plug-in's: after the child has taken its own paths in full.
    static void EnterWorkFolder();

    // Sends one message to the parent; messages arrive whole and in order.
    static void Send(const std::string& message);

    // The explicit end of a job that ran to its end: the final message, then the process ends
    // with kChildFinished without running any DLL's detach code. Does not return.
    [[noreturn]] static void Finish();

    // Ends the child after a fault it cannot recover from: why goes into the status block for
    // the parent to report. Does not return.
    [[noreturn]] static void Abandon(const std::string& why);

    // Brackets one call into the plug-in (LoadLibrary and FreeLibrary included): the parent
    // times it and names it if the child dies or hangs inside it. A lasting name (text that
    // never changes, a literal) is not copied again when the last call had the same one, as
    // a run's Elapse on every frame.
    // Inline, as a run brackets every frame's Elapse so: a lasting name the block already holds
    // only moves the sequence.
    static void BeginCall(const char* call, bool lasting = false) {
        if (!lasting || call != child::lastingName) return BeginNamedCall(call, lasting);
        // Ordered as Begin in ChildSide.cpp orders it: the compiler's order is all x86 needs.
        std::atomic_thread_fence(std::memory_order_release);
        child::status->sequence = child::status->sequence + 1;
        std::atomic_thread_fence(std::memory_order_release);
        child::status->inCall = 1;
    }
    // The same for the loader's calls, which the parent gives more time.
    static void BeginLoaderCall(const char* call);
    static void EndCall() {
        child::status->inCall = 0;
        child::status->sequence = child::status->sequence + 1;
    }

    // Runs job(context) on a thread of its own (the thread that calls the plug-in) while this
    // thread watches it: when job returns the child finishes; when the thread ends any other
    // way (a plug-in that calls ExitThread, say) the child abandons with kChildLostThread.
    [[noreturn]] static void RunJob(void (*job)(void*), void* context);
    // Where the plug-in has threads of its own, gives them kSettleMs to fault before the job
    // reports: a thread that faults just after the last call then still fails the job (a fault
    // later than that comes after the verdict, and the process, ending, takes the thread along).
    static void LetPluginThreadsSettle();

    // Puts the child's last chance back in place should something have replaced it as the
    // unhandled-exception filter (a plug-in that found SetUnhandledExceptionFilter other than by
    // its imports), and records what had replaced it (host/win32/HandlerWatch.h).
    static void ReclaimUnhandledFilter();

    // The thread RunJob started, whose faults are the plug-in's faults in a call.
    static std::uint32_t JobThread();

    // The call in progress, or the last one, as BeginCall named it.
    static const char* CurrentCall();
    static bool InCall();

    // The job's unit of work (a check id, say) and, for a scenario, the line and frame played.
    static void SetLabel(const std::string& label);
    static void SetPosition(std::int32_t line, std::int32_t frame) {
        child::status->line = line;
        child::status->frame = frame;
    }

  private:
    static void BeginNamedCall(const char* call, bool lasting);
};

}  // namespace atshost
