// Sections: the child's start (its job, environment and output); its messages and output as it
// runs; how it ended (Next).
#include "host/win32/Supervisor.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/platform/ChildTemporaries.h"
#include "host/platform/Interrupts.h"
#include "host/platform/WideText.h"
#include "host/win32/JobObject.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/OwnProgram.h"

namespace atshost {

namespace {

// How often the supervisor looks at the pipe, the process and the clock while it waits. Each look
// is a round trip to the wineserver under Wine: every 2 ms they took a tenth of a core beside a
// long run. A child's end is seen at once whatever the period (the wait is on its process).
constexpr DWORD kPollMs = 10;
// Outside any call the child runs its own code, which never takes long, but starting a process
// under a loaded Wine can: allow far more than one call's time before calling that a hang.
constexpr DWORD kIdleFactor = 10;
constexpr DWORD kLeastIdleMs = 30000;

// This process as a handle its children inherit and watch where they cannot run in a job object:
// a child ends itself when its parent has ended, however that happened (under Wine a SIGTERM or
// SIGKILL ends the parent at once), rather than go on calling the plug-in and holding the
// parent's temporary files.
HANDLE ParentHandle() {
    static const HANDLE self = [] {
        HANDLE h = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h,
                        SYNCHRONIZE, TRUE, 0);
        return h;
    }();
    return self;
}

std::string Copy(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

Supervisor::Supervisor(std::uint32_t callTimeoutMs) : timeoutMs_(callTimeoutMs) {}

std::vector<StartedProcess> Supervisor::TakeStartedProcesses() {
    std::vector<StartedProcess> taken;
    taken.swap(started_);
    return taken;
}

std::string Supervisor::TakeOutput(std::uint64_t& leftOut) {
    ReadOutput();
    leftOut = leftOut_;
    leftOut_ = 0;
    std::string taken;
    taken.swap(captured_);
    return taken;
}

// Reads what the child has written to its standard output and error so far, so that its pipe
// never fills: a plug-in that prints much would otherwise wait inside its call.
void Supervisor::ReadOutput() {
    for (;;) {
        DWORD available = 0;
        if (output_ == nullptr ||
            !PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
            return;
        }
        char buffer[1 << 14];
        DWORD got = 0;
        if (!ReadFile(output_, buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                      nullptr) ||
            got == 0) {
            return;
        }
        const std::size_t room =
            captured_.size() < kMostOutputBytes ? kMostOutputBytes - captured_.size() : 0;
        captured_.append(buffer, got < room ? got : room);
        leftOut_ += got > room ? got - room : 0;
    }
}

// Waits up to waitMs for the child, reading its output and taking note of the processes started
// in its job meanwhile.
void Supervisor::Watch(std::uint32_t waitMs) {
    ReadOutput();
    if (!job_ || !job_->ok()) {
        WaitForSingleObject(process_, waitMs);
        return;
    }
    job_->Poll(waitMs, [&](unsigned long pid, const std::string& commandLine) {
        if (pid == pid_) return;
        for (StartedProcess& known : started_) {
            if (known.pid == pid) return (void)(known.commandLine = commandLine);
        }
        StartedProcess p;
        p.pid = pid;
        p.commandLine = commandLine;
        p.call = Copy(status_->call, sizeof status_->call);
        p.label = Copy(status_->label, sizeof status_->label);
        started_.push_back(p);
    });
}

// After the child has ended: what it printed last, and the processes of its job that outlived
// it, which end now.
void Supervisor::Ended() {
    ReadOutput();
    if (!job_ || !job_->ok()) return;
    Watch(0);
    // A process just started may not be under way enough for its command line to be read (a
    // new Wine process takes a moment, several on a loaded machine): it gets a while before it
    // is ended. Only a plug-in that starts processes ever waits here.
    constexpr DWORD kReadableWithinMs = 5000, kLookEveryMs = 20;
    for (const DWORD since = GetTickCount();
         job_->Unread() && GetTickCount() - since < kReadableWithinMs;) {
        Watch(kLookEveryMs);
    }
    for (unsigned long pid : job_->Running(pid_)) {
        for (StartedProcess& p : started_) p.outlived = p.outlived || p.pid == pid;
    }
    job_->EndAll();
}

Supervisor::~Supervisor() {
    Kill();
    Close();
}

void Supervisor::Close() {
    if (status_ != nullptr) UnmapViewOfFile(status_);
    for (void* h : {process_, pipe_, mapping_, output_}) {
        if (h != nullptr) CloseHandle(h);
    }
    status_ = nullptr;
    process_ = pipe_ = mapping_ = output_ = nullptr;
    job_.reset();
}

void Supervisor::Kill() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, kChildFaulted);
    WaitForSingleObject(process_, INFINITE);
    Ended();
}

void DeclareChildHandles(CommandLine& line, ChildHandles& handles) {
    line.Value("--pipe", handles.pipe, "HANDLE", "", "a handle", true);
    line.Value("--status", handles.status, "HANDLE", "", "a handle", true);
}

bool Supervisor::Start(const std::string& job, const std::vector<std::string>& args,
                       std::string& error, const Environment& environment) {
    Kill();
    Close();
    pending_.clear();
    finalSeen_ = false;
    lastSequence_ = 0;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) {
        error = "cannot make a pipe for the child process";
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    pipe_ = readEnd;
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                  sizeof(ChildStatus), nullptr);
    if (mapping_ != nullptr) {
        status_ = static_cast<ChildStatus*>(
            MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ChildStatus)));
    }
    if (status_ == nullptr) {
        CloseHandle(writeEnd);
        error = "cannot make the status block for the child process";
        return false;
    }
    std::memset(status_, 0, sizeof *status_);
    status_->line = kNoIndex;
    status_->frame = kNoIndex;

    ChildHandles handles{std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd)),
                         std::to_string(reinterpret_cast<std::uintptr_t>(mapping_))};
    CommandLine handed(kChildCommand, {});
    DeclareChildHandles(handed, handles);
    std::string command =
        CommandLineWord(OwnProgramPath()) + " " + kChildCommand + " " + CommandLineWord(job);
    for (const std::string& a : handed.Arguments()) command += " " + CommandLineWord(a);
    for (const std::string& a : args) command += " " + CommandLineWord(a);
    // The files the options name: each --name=VALUE's value.
    std::vector<std::string> named;
    for (const std::string& a : args) {
        const std::size_t equals = a.find('=');
        named.push_back(a.starts_with("--") && equals != std::string::npos ? a.substr(equals + 1)
                                                                           : a);
    }

    // The child inherits this environment: set what it needs for the moment of its start. It
    // writes this process's temporary files through the handles it inherits.
    KeepOthersFromEndingThisProcess();
    job_ = std::make_unique<JobObject>();
    Environment all = environment;
    all.emplace_back(kTemporariesVariable, TemporariesForChild(named));
    if (!workFolder_.empty()) all.emplace_back(kWorkFolderVariable, workFolder_);
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    auto set = [&](const std::string& name, const std::string& value) {
        const std::wstring n = Wide(name);
        std::vector<wchar_t> old(32768);
        const DWORD got = GetEnvironmentVariableW(n.c_str(), old.data(), 32768);
        saved.emplace_back(n, got > 0 && got < 32768 ? std::wstring(old.data(), got) : L"");
        SetEnvironmentVariableW(n.c_str(), Wide(value).c_str());
    };
    for (const auto& [name, value] : all) set(name, value);
    // A child that cannot be held in a job watches this process instead.
    bool started = job_->ok() && Create(Wide(command), true, error);
    if (!started) {
        job_.reset();
        set(kParentVariable, std::to_string(reinterpret_cast<std::uintptr_t>(ParentHandle())));
        started = Create(Wide(command), false, error);
    }
    for (const auto& [name, value] : saved) {
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    CloseHandle(writeEnd);  // the child holds the only write end: a dead child breaks the pipe
    if (!started) return false;
    sequenceSeen_ = lastActivity_ = GetTickCount();
    return true;
}

// Starts the child (in the job, when inJob), its standard output and error into a pipe of this
// process's; false with the reason.
bool Supervisor::Create(const std::wstring& command, bool inJob, std::string& error) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    const HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) {
        if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
        error = "cannot make a pipe for the child process's output";
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nothing != INVALID_HANDLE_VALUE ? nothing : nullptr;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    std::wstring line = command;
    const BOOL made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                     inJob ? CREATE_SUSPENDED : 0, nullptr, nullptr, &si, &pi);
    const DWORD why = GetLastError();
    CloseHandle(writeEnd);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!made) {
        CloseHandle(readEnd);
        error = "cannot start " + OwnProgramPath() + " as a child process (" +
                WindowsErrorText(why) + ")";
        return false;
    }
    if (inJob && !job_->Hold(pi.hProcess, error)) {
        TerminateProcess(pi.hProcess, kChildFaulted);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        CloseHandle(readEnd);
        return false;
    }
    if (inJob) ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    output_ = readEnd;
    return true;
}

bool Supervisor::ReadMessage(std::string& message) {
    for (;;) {
        if (pending_.size() >= kLengthBytes) {
            std::uint32_t length = 0;
            std::memcpy(&length, pending_.data(), kLengthBytes);
            if (length == kFinalMessage) {
                finalSeen_ = true;
                pending_.erase(0, kLengthBytes);
                continue;
            }
            if (pending_.size() - kLengthBytes >= length) {
                message = pending_.substr(kLengthBytes, length);
                pending_.erase(0, kLengthBytes + length);
                return true;
            }
        }
        DWORD available = 0;
        if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
            return false;
        }
        char buffer[1 << 14];
        DWORD got = 0;
        if (!ReadFile(pipe_, buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                      nullptr) ||
            got == 0) {
            return false;
        }
        pending_.append(buffer, got);
        lastActivity_ = GetTickCount();
    }
}

void Supervisor::Finish(ChildEnd& end, ChildEnd::Kind kind, const std::string& what) {
    end.kind = kind;
    end.call = Copy(status_->call, sizeof status_->call);
    end.label = Copy(status_->label, sizeof status_->label);
    end.line = status_->line;
    end.frame = status_->frame;
    // Each call bumps the sequence twice, at its start and at its end.
    end.calls = (status_->sequence + 1) / 2;
    end.labelCalls = (status_->sequence - status_->labelSequence + 1) / 2;
    end.inCall = status_->inCall != 0;
    end.what = what;
    if (kind == ChildEnd::kFinished) return;
    const std::string where = end.call.empty() ? std::string(" before its first call")
                                               : (end.inCall ? " during " : " after ") + end.call;
    end.what += where;
}

bool Supervisor::Next(std::string& message, ChildEnd& end) {
    if (process_ == nullptr) {
        end = ChildEnd{};
        end.what = "no child process";
        return false;
    }
    for (;;) {
        if (ReadMessage(message)) return true;
        // Interrupted (a SIGINT under Wine reaches only this process): the child is stopped
        // here, and the command says how far it came.
        if (Interrupted()) {
            Kill();
            CloseHandle(process_);
            process_ = nullptr;
            Finish(end, ChildEnd::kInterrupted, "interrupted");
            return false;
        }
        Watch(kPollMs);
        if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            // The child is gone: what it wrote before it went is still in the pipe.
            if (ReadMessage(message)) return true;
            Ended();
            DWORD code = 0;
            GetExitCodeProcess(process_, &code);
            CloseHandle(process_);
            process_ = nullptr;
            end.exitCode = code;
            const std::string ending = Copy(status_->ending, sizeof status_->ending);
            if (finalSeen_ && code == kChildFinished) {
                Finish(end, ChildEnd::kFinished, "finished");
            } else if (!ending.empty()) {
                Finish(end, ChildEnd::kFaulted, ending);
                end.what = ending;  // the child named the call itself
            } else {
                Finish(end, ChildEnd::kExited,
                       "the process ended with exit code " + ExitCodeName(code) + " and no report");
            }
            return false;
        }
        // inCall is read before the sequence, which the child bumps before it sets inCall: a
        // call seen in progress began no later than the sequence's latest move seen, so the time
        // since that move never overstates how long the call has run.
        const DWORD now = GetTickCount();
        const bool inCall = status_->inCall != 0;
        MemoryBarrier();
        const std::int32_t sequence = status_->sequence;
        if (sequence != lastSequence_) {
            lastSequence_ = sequence;
            sequenceSeen_ = lastActivity_ = now;
        }
        const DWORD idleLimit =
            timeoutMs_ * kIdleFactor > kLeastIdleMs ? timeoutMs_ * kIdleFactor : kLeastIdleMs;
        const DWORD since = now - (inCall ? sequenceSeen_ : lastActivity_);
        const DWORD callLimit = status_->loaderCall ? timeoutMs_ * kLoaderFactor : timeoutMs_;
        if (since > (inCall ? callLimit : idleLimit)) {
            Kill();
            end.exitCode = 0;
            GetExitCodeProcess(process_, reinterpret_cast<DWORD*>(&end.exitCode));
            CloseHandle(process_);
            process_ = nullptr;
            Finish(end, ChildEnd::kHung,
                   "no answer in " + std::to_string(inCall ? callLimit : idleLimit) + " ms");
            end.limitMs = inCall ? callLimit : idleLimit;
            return false;
        }
    }
}

}  // namespace atshost
