#include "host/win32/Supervisor.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/platform/ChildTemporaries.h"
#include "host/platform/Interrupts.h"
#include "host/platform/WideText.h"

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

std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    int slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, '\\');
    return out + "\"";
}

std::string OwnPath() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    char utf8[MAX_PATH * 12] = {};
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    return utf8;
}

// This process as a handle its children inherit and watch: a child ends itself when its parent
// has ended, however that happened (under Wine a SIGTERM or SIGKILL ends the parent at once),
// rather than go on calling the plug-in and holding the parent's temporary files.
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

std::string ExitCodeName(std::uint32_t code) {
    struct Named {
        std::uint32_t code;
        const char* name;
    };
    static const Named names[] = {
        {0xC0000005u, "access violation"},
        {0xC000001Du, "illegal instruction"},
        {0xC0000096u, "privileged instruction"},
        {0xC00000FDu, "stack overflow"},
        {0xC0000025u, "non-continuable exception"},
        {0xC0000026u, "invalid exception disposition"},
        {0xC0000094u, "integer divide by zero"},
        {0xC0000095u, "integer overflow"},
        {0xC000008Cu, "array bounds exceeded"},
        {0xC000008Du, "floating-point denormal operand"},
        {0xC000008Eu, "floating-point divide by zero"},
        {0xC000008Fu, "floating-point inexact result"},
        {0xC0000090u, "invalid floating-point operation"},
        {0xC0000091u, "floating-point overflow"},
        {0xC0000092u, "floating-point stack check"},
        {0xC0000093u, "floating-point underflow"},
        {0xC0000409u, "fast fail (stack buffer overrun or __fastfail)"},
        {0xC0000374u, "heap corruption"},
        {0xC000013Au, "interrupted (Ctrl+C)"},
        {0xC0000135u, "a DLL was not found"},
        {0xC0000139u, "an entry point was not found"},
        {0xC0000142u, "a DLL failed to initialise"},
        {0x80000003u, "breakpoint"},
        {0x80000004u, "single step"},
        {0xE06D7363u, "unhandled C++ exception (Visual C++)"},
        {0x20474343u, "unhandled C++ exception (GCC)"},
        {kChildFaulted, "fault the child could not recover from"},
        {kChildLostThread, "the calling thread ended"},
    };
    char text[64];
    std::snprintf(text, sizeof text, code < 0x10000u ? "%lu" : "0x%08lX",
                  static_cast<unsigned long>(code));
    for (const Named& n : names) {
        if (n.code == code) return std::string(text) + " (" + n.name + ")";
    }
    return text;
}

Supervisor::Supervisor(std::uint32_t callTimeoutMs) : timeoutMs_(callTimeoutMs) {}

Supervisor::~Supervisor() {
    Kill();
    Close();
}

void Supervisor::Close() {
    if (status_ != nullptr) UnmapViewOfFile(status_);
    for (void* h : {process_, pipe_, mapping_}) {
        if (h != nullptr) CloseHandle(h);
    }
    status_ = nullptr;
    process_ = pipe_ = mapping_ = nullptr;
}

void Supervisor::Kill() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, kChildFaulted);
    WaitForSingleObject(process_, INFINITE);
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
    std::string command = Quoted(OwnPath()) + " " + kChildCommand + " " + Quoted(job);
    for (const std::string& a : handed.Arguments()) command += " " + Quoted(a);
    for (const std::string& a : args) command += " " + Quoted(a);
    std::wstring wide = Wide(command);
    // The files the options name: each --name=VALUE's value.
    std::vector<std::string> named;
    for (const std::string& a : args) {
        const std::size_t equals = a.find('=');
        named.push_back(a.starts_with("--") && equals != std::string::npos ? a.substr(equals + 1)
                                                                           : a);
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The child inherits this environment: set what it needs for the moment of its start. It
    // writes this process's temporary files through the handles it inherits.
    Environment all = environment;
    all.emplace_back(kTemporariesVariable, TemporariesForChild(named));
    all.emplace_back(kParentVariable,
                     std::to_string(reinterpret_cast<std::uintptr_t>(ParentHandle())));
    std::vector<std::pair<std::wstring, std::wstring>> saved;
    for (const auto& [name, value] : all) {
        const std::wstring n = Wide(name);
        std::vector<wchar_t> old(32768);
        const DWORD got = GetEnvironmentVariableW(n.c_str(), old.data(), 32768);
        saved.emplace_back(n, got > 0 && got < 32768 ? std::wstring(old.data(), got) : L"");
        SetEnvironmentVariableW(n.c_str(), Wide(value).c_str());
    }
    // The child's own output (a plug-in that prints, say) goes where ours goes.
    const BOOL started =
        CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    for (const auto& [name, value] : saved) {
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    CloseHandle(writeEnd);  // the child holds the only write end: a dead child breaks the pipe
    if (!started) {
        error = "cannot start " + OwnPath() + " as a child process (Windows error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    sequenceSeen_ = lastActivity_ = GetTickCount();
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
        if (WaitForSingleObject(process_, kPollMs) == WAIT_OBJECT_0) {
            // The child is gone: what it wrote before it went is still in the pipe.
            if (ReadMessage(message)) return true;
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
