// Runs work that calls into a plug-in in a child process, so that nothing the plug-in does (a
// fault, a hang, ending the process or the thread, a corrupted stack) can take the tool down or
// make it report success. The parent starts this same program again with a hidden command; the
// child (host/win32/ChildSide.h) loads the plug-in, sends its results as messages through a pipe
// and keeps a status block in shared memory up to date with the call in progress, so that a
// child that dies or stops answering is named by the call it was in, without pipe traffic per
// call. Success is only the child's explicit final message: a child that exits without it, with
// any exit code, has failed.
//
// Parent side, in short:
//   Supervisor s(timeoutMs);
//   if (!s.Start("validate", args, error)) ...;
//   std::string message; ChildEnd end;
//   while (s.Next(message, end)) Handle(message);   // false once the child has ended
//   if (end.kind != ChildEnd::kFinished) Report(end.what);  // "exited with code 0 during ..."
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/CommandLine.h"

namespace atshost {

class JobObject;

// The hidden first argument that makes this program the child of a supervisor:
//   atshost.exe --supervised-child JOB --pipe=HANDLE --status=HANDLE JOB-OPTIONS...
// where the job's options are named too, each written as --name=VALUE by the same declarations
// that the child reads them with.
inline constexpr char kChildCommand[] = "--supervised-child";

// The handles a child inherits, as its command line names them: the pipe's write end and the
// status block's mapping.
struct ChildHandles {
    std::string pipe, status;
};
// Declares them on a child's command line, for the parent that writes it and the child that
// reads it.
void DeclareChildHandles(CommandLine& line, ChildHandles& handles);

// The environment variable that hands the parent's temporary files to the child (see
// host/platform/ChildTemporaries.h), which then opens them through the inherited handles.
inline constexpr char kTemporariesVariable[] = "ATSHOST_TEMPORARIES";
// The one that hands the child an inheritable handle of the parent process, which the child
// watches so as to end itself when the parent has ended: only where the child cannot run in a
// job object (host/win32/JobObject.h), which ends it with the parent and gives it no handle to
// the parent.
inline constexpr char kParentVariable[] = "ATSHOST_PARENT";
// The one that names the folder the child works in (its current folder once it has read its
// own files), where the plug-in finds itself as in the simulator's folder.
inline constexpr char kWorkFolderVariable[] = "ATSHOST_WORK_FOLDER";

// Exit codes a child gives itself. Each means something only together with the status block:
// a plug-in can call ExitProcess with any of them.
inline constexpr std::uint32_t kChildFinished = 0;
inline constexpr std::uint32_t kChildFaulted = 0x41545346;     // the state is unknowable
inline constexpr std::uint32_t kChildLostThread = 0x41545354;  // the calling thread vanished

// The pipe carries messages as a 4-byte little-endian length and that many bytes; the length
// kFinalMessage, with no bytes, is the child's final message.
inline constexpr std::uint32_t kLengthBytes = 4;
inline constexpr std::uint32_t kFinalMessage = 0xFFFFFFFFu;

inline constexpr std::uint32_t kLoaderFactor = 4;

inline constexpr int kStatusCallChars = 192;
inline constexpr int kStatusTextChars = 512;
inline constexpr int kStatusLabelChars = 64;
inline constexpr std::int32_t kNoIndex = -1;

// Shared between parent and child. The child writes, the parent only reads; sequence is bumped
// after the new call's name and kind are written, and inCall set after that, so the parent never
// shows a half-written call.
// The block holds no time: the parent times each call by its own clock from the moment it sees
// sequence move, since a tick the child reads can be ahead of the parent's own latest reading and
// would then make the call look as if it had already run for 49 days.
struct ChildStatus {
    volatile std::int32_t sequence;       // calls begun and ended so far, each counted at both
    volatile std::int32_t inCall;         // 1 from the start of a call until it returns
    volatile std::int32_t line;           // the scenario line being played, or kNoIndex
    volatile std::int32_t frame;          // the frame index being played, or kNoIndex
    volatile std::int32_t labelSequence;  // sequence when the label was last set
    volatile std::int32_t loaderCall;     // 1 while the call in progress is the loader's
    char call[kStatusCallChars];    // the call in progress, or the last one, as a person reads it
    char label[kStatusLabelChars];  // the child's own unit of work (a check id, say)
    char ending[kStatusTextChars];  // why the child is ending itself, set just before it does
};

// How a child ended.
struct ChildEnd {
    enum Kind {
        kFinished,     // sent its final message and exited with kChildFinished
        kExited,       // exited without its final message (a plug-in that ended the process, say)
        kFaulted,      // ended itself after a fault it could not recover from (ending says which)
        kHung,         // no answer within the time limit; ended by the supervisor
        kInterrupted,  // ended by the supervisor, which was interrupted (Ctrl+C, SIGINT)
        kNotStarted,
    };
    Kind kind = kNotStarted;
    std::uint32_t exitCode = 0;
    std::string what;   // one line for a person: "exited with code 0 during Elapse(...)"
    std::string call;   // the call in progress (or the last one), from the status block
    std::string label;  // the child's unit of work at the end
    std::int32_t line = kNoIndex, frame = kNoIndex;
    std::int32_t calls = 0;       // calls the child had begun
    std::int32_t labelCalls = 0;  // of those, the calls since its label was last set
    bool inCall = false;          // whether it ended inside a call
    std::uint32_t limitMs = 0;    // for kHung: the time limit that ran out
};

// The name of a process exit code, for the common NTSTATUS values ("access violation") or the
// number itself.
std::string ExitCodeName(std::uint32_t code);

// A process started by the child (by the plug-in, or by a process it started).
struct StartedProcess {
    unsigned long pid = 0;
    std::string commandLine;  // as JobObject reads it; "" when it was gone at once
    std::string call;         // the call in progress (or the last one) when it started
    std::string label;        // the child's unit of work then (a check id, say)
    bool outlived = false;    // still running when the child ended (and then ended with it)
};

inline constexpr std::size_t kMostOutputBytes = 64 * 1024;

// What a child printed, for a person, apart from the tool's own report: a heading, then every
// line marked as the plug-in's, without a character that could move the cursor or begin a line
// of the report; "" when it printed nothing.
std::string ShownApart(const std::string& output, std::uint64_t leftOut);

class Supervisor {
  public:
    // callTimeoutMs limits each call into the plug-in; the loader's calls (LoadLibrary and
    // FreeLibrary, with the DLL's entry point) get kLoaderFactor times as long, since under a
    // loaded Wine the loader itself can be slow; the child may spend longer between calls.
    explicit Supervisor(std::uint32_t callTimeoutMs);
    ~Supervisor();  // ends a child that is still running
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Starts this program as the child for job with args (its named options, as a CommandLine's
    // Arguments), with environment variables set (or replaced) as given; false with a reason if
    // it cannot.
    using Environment = std::vector<std::pair<std::string, std::string>>;
    bool Start(const std::string& job, const std::vector<std::string>& args, std::string& error,
               const Environment& environment = {});

    // Waits for the child's next message: true with it in message, or false once the child has
    // ended (its remaining messages already returned), with how in end. After false, Start may
    // be called again for a fresh child.
    bool Next(std::string& message, ChildEnd& end);

    // Ends the child at once, by its handle.
    void Kill();

    // The status block as the child last wrote it (valid after Start).
    const ChildStatus& Status() const { return *status_; }

    // The folder the children work in (set before Start; empty: this process's own).
    void SetWorkFolder(const std::string& folder) { workFolder_ = folder; }

    // The processes the children started, since the last call.
    std::vector<StartedProcess> TakeStartedProcesses();

    // What the children wrote to their standard output and error (the plug-in's own printing:
    // the child itself writes nothing there), since the last call: the first kMostOutputBytes,
    // and in leftOut how many bytes more there were.
    std::string TakeOutput(std::uint64_t& leftOut);

  private:
    bool ReadMessage(std::string& message);
    void Finish(ChildEnd& end, ChildEnd::Kind kind, const std::string& what);
    void Close();
    bool Create(const std::wstring& command, bool inJob, std::string& error);
    void ReadOutput();
    void Watch(std::uint32_t waitMs);
    void Ended();

    std::uint32_t timeoutMs_;
    std::unique_ptr<JobObject> job_;
    void* process_ = nullptr;
    unsigned long pid_ = 0;
    void* output_ = nullptr;  // read end of the child's standard output and error
    std::string captured_;
    std::uint64_t leftOut_ = 0;
    std::string workFolder_;
    std::vector<StartedProcess> started_;
    void* pipe_ = nullptr;     // read end
    void* mapping_ = nullptr;  // the status block
    ChildStatus* status_ = nullptr;
    std::string pending_;  // bytes read but not yet a whole message
    bool finalSeen_ = false;
    std::int32_t lastSequence_ = 0;
    std::uint32_t sequenceSeen_ = 0;  // the parent's tick when sequence last moved
    std::uint32_t lastActivity_ = 0;  // the same, or when the pipe last carried something
};

}  // namespace atshost
