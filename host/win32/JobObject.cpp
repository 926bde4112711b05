#include "host/win32/JobObject.h"

#include <windows.h>

#include "host/platform/WideText.h"

namespace atshost {

namespace {

constexpr ULONG_PTR kJobKey = 1;
constexpr ULONG kProcessBasicInformation = 0;
// Where a process's parameters lie in its environment block, and its command line in them, for
// a process of this program's machine.
#if defined(__x86_64__)
constexpr std::size_t kParametersInBlock = 0x20;
constexpr std::size_t kCommandLineInParameters = 0x70;
#else
constexpr std::size_t kParametersInBlock = 0x10;
constexpr std::size_t kCommandLineInParameters = 0x40;
#endif
constexpr USHORT kLongestCommandLineBytes = 32767 * sizeof(wchar_t);

struct CountedText {
    USHORT length, maximumLength;
    PWSTR buffer;
};
struct BasicInformation {
    LONG exitStatus;
    void* environmentBlock;
    ULONG_PTR affinity;
    LONG priority;
    ULONG_PTR id, parentId;
};
using QueryProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template <typename T>
bool ReadFrom(HANDLE process, const void* at, T& value) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, at, &value, sizeof value, &got) && got == sizeof value;
}

}  // namespace

std::string CommandLineOf(unsigned long pid, bool& whole) {
    whole = false;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                    FALSE, pid);
    if (process == nullptr) {
        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process == nullptr) return "";
    }
    std::string text;
    BOOL other = FALSE, self = FALSE;
    IsWow64Process(process, &other);
    IsWow64Process(GetCurrentProcess(), &self);
    const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation basic{};
    void* parameters = nullptr;
    CountedText line{};
    ULONG got = 0;
    if (other == self && query != nullptr &&
        query(process, kProcessBasicInformation, &basic, sizeof basic, &got) == 0 &&
        ReadFrom(process, static_cast<char*>(basic.environmentBlock) + kParametersInBlock,
                 parameters) &&
        ReadFrom(process, static_cast<char*>(parameters) + kCommandLineInParameters, line) &&
        line.length > 0 && line.length <= kLongestCommandLineBytes) {
        std::wstring wide(line.length / sizeof(wchar_t), L'\0');
        SIZE_T read = 0;
        if (ReadProcessMemory(process, line.buffer, wide.data(), line.length, &read) &&
            read == line.length) {
            text = Utf8(wide);
            whole = true;
        }
    }
    if (text.empty()) {
        wchar_t image[MAX_PATH * 4] = {};
        DWORD n = MAX_PATH * 4;
        if (QueryFullProcessImageNameW(process, 0, image, &n)) {
            text = Utf8(std::wstring(image, n)) + " (its command line could not be read)";
        }
    }
    CloseHandle(process);
    return text;
}

JobObject::JobObject() {
    job_ = CreateJobObjectW(nullptr, nullptr);
    if (job_ == nullptr) return;
    // Every process of the job goes when the job's last handle closes, this process's; none may
    // break away (the flag that would allow it is left out).
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    port_ = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT news{reinterpret_cast<PVOID>(kJobKey), port_};
    if (!SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        port_ == nullptr ||
        !SetInformationJobObject(job_, JobObjectAssociateCompletionPortInformation, &news,
                                 sizeof news)) {
        CloseHandle(job_);
        job_ = nullptr;
    }
}

JobObject::~JobObject() {
    EndAll();
    if (job_ != nullptr) CloseHandle(job_);
    if (port_ != nullptr) CloseHandle(port_);
}

bool JobObject::Hold(void* process, std::string& error) {
    if (job_ != nullptr && AssignProcessToJobObject(job_, process)) return true;
    error = "cannot put the child process in a job object (Windows error " +
            std::to_string(GetLastError()) + ")";
    return false;
}

void JobObject::Poll(std::uint32_t waitMs, const Started& started) {
    if (port_ == nullptr) return Sleep(waitMs);
    std::erase_if(unread_, [&](unsigned long pid) {
        bool whole = false;
        const std::string line = CommandLineOf(pid, whole);
        if (whole) started(pid, line);
        return whole;
    });
    DWORD message = 0;
    ULONG_PTR key = 0;
    LPOVERLAPPED data = nullptr;
    for (DWORD wait = waitMs; GetQueuedCompletionStatus(port_, &message, &key, &data, wait);
         wait = 0) {
        if (key != kJobKey || message != JOB_OBJECT_MSG_NEW_PROCESS) continue;
        const auto pid = static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(data));
        bool whole = false;
        const std::string line = CommandLineOf(pid, whole);
        if (!whole) unread_.push_back(pid);
        started(pid, line);
    }
}

std::vector<unsigned long> JobObject::Running(unsigned long except) const {
    std::vector<unsigned long> running;
    if (job_ == nullptr) return running;
    constexpr DWORD kMostListed = 1024;
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) +
                                      kMostListed * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(buffer.size()), nullptr)) {
        return running;
    }
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList && i < kMostListed; ++i) {
        const auto pid = static_cast<unsigned long>(list->ProcessIdList[i]);
        if (pid != except) running.push_back(pid);
    }
    return running;
}

void JobObject::EndAll() {
    if (job_ != nullptr) TerminateJobObject(job_, 1);
    unread_.clear();
}

void KeepOthersFromEndingThisProcess() {
    static const bool done = [] {
        // Everyone may wait for this process and ask what it is. The owner's implicit right to
        // change these rights is taken away too, so that no process of the same user can give
        // itself the right to end this one: by an OWNER RIGHTS entry (S-1-3-4), which Windows
        // honours, and where the system lets this process do so, by making the local system
        // the owner (Wine grants the owner that right whatever the entries say).
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID everyone = nullptr, ownerRights = nullptr, system = nullptr;
        constexpr DWORD kOwnerRightsRid = 4;
        if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                      &everyone) ||
            !AllocateAndInitializeSid(&creator, 1, kOwnerRightsRid, 0, 0, 0, 0, 0, 0, 0,
                                      &ownerRights) ||
            !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                      &system)) {
            return false;
        }
        alignas(DWORD) unsigned char rules[256];
        auto* acl = reinterpret_cast<ACL*>(rules);
        SECURITY_DESCRIPTOR descriptor;
        bool ok = InitializeAcl(acl, sizeof rules, ACL_REVISION) &&
                  AddAccessAllowedAce(
                      acl, ACL_REVISION,
                      SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | READ_CONTROL, everyone) &&
                  AddAccessAllowedAce(acl, ACL_REVISION, READ_CONTROL, ownerRights) &&
                  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
                  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
        if (ok) {
            SECURITY_DESCRIPTOR owned = descriptor;
            ok = (SetSecurityDescriptorOwner(&owned, system, FALSE) &&
                  SetKernelObjectSecurity(GetCurrentProcess(),
                                          DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION,
                                          &owned)) ||
                 SetKernelObjectSecurity(GetCurrentProcess(), DACL_SECURITY_INFORMATION,
                                         &descriptor);
        }
        FreeSid(everyone);
        FreeSid(ownerRights);
        FreeSid(system);
        return ok;
    }();
    (void)done;
}

}  // namespace atshost
