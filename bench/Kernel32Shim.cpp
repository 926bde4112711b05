// The kernel32 functions the recorder imports, made of POSIX calls, so that the bench's loader
// can map AtsRecorder.dll on Linux and count its instructions with our DLL behind it.
//
// Sections: what the shim keeps (mapped views, loaded modules, names) and its helpers; the
// functions, in the order of the recorder's import table; the table the loader binds them from.
#include "bench/Kernel32Shim.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "bench/PeImage.h"

namespace atsbench {

namespace {

#if defined(__x86_64__)
#define WINAPI_SHIM __attribute__((ms_abi))
#else
#define WINAPI_SHIM __attribute__((stdcall))
#endif

using BOOL = int;
using DWORD = std::uint32_t;
using HANDLE = void*;
using WCHAR = char16_t;

constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorDiskFull = 112;
constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kInvalidAttributes = 0xFFFFFFFF;
constexpr DWORD kAttributeDirectory = 0x10, kAttributeNormal = 0x80;
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kCreateAlways = 2, kOpenAlways = 4;  // OPEN_EXISTING opens as it is
constexpr DWORD kFileMapWrite = 0x2;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;
constexpr std::int64_t kFileTimeToUnixSeconds = 11644473600;  // 1601 to 1970
HANDLE const kInvalidHandle = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

struct SystemTime {
    std::uint16_t year, month, weekday, day, hour, minute, second, milliseconds;
};
struct FileTime {
    DWORD low, high;
};

thread_local DWORD lastError = 0;
thread_local DWORD threadId = 0;

std::map<void*, std::size_t>& Views() {
    static std::map<void*, std::size_t> views;
    return views;
}
// The DLLs LoadLibraryW mapped, by their base (the module handle).
std::map<void*, std::unique_ptr<PeImage>>& Modules() {
    static std::map<void*, std::unique_ptr<PeImage>> modules;
    return modules;
}
// Modules mapped otherwise (the recorder itself), for GetModuleFileNameW.
std::map<const void*, std::string>& Named() {
    static std::map<const void*, std::string> named;
    return named;
}

std::string Path(const WCHAR* path) {
    std::string s;
    for (; *path != 0; ++path) s += *path == u'\\' ? '/' : static_cast<char>(*path);
    return s;
}

DWORD Copy(const std::string& from, WCHAR* to, DWORD capacity) {
    if (capacity == 0) return 0;
    const DWORD n = static_cast<DWORD>(from.size() < capacity ? from.size() : capacity - 1);
    for (DWORD i = 0; i < n; ++i) to[i] = static_cast<WCHAR>(static_cast<unsigned char>(from[i]));
    to[n] = 0;
    return n;
}

BOOL Fail(DWORD error) {
    lastError = error;
    return 0;
}

void ToSystemTime(std::time_t seconds, unsigned milliseconds, SystemTime* t) {
    std::tm parts{};
    localtime_r(&seconds, &parts);
    *t = {static_cast<std::uint16_t>(parts.tm_year + 1900),
          static_cast<std::uint16_t>(parts.tm_mon + 1),
          static_cast<std::uint16_t>(parts.tm_wday),
          static_cast<std::uint16_t>(parts.tm_mday),
          static_cast<std::uint16_t>(parts.tm_hour),
          static_cast<std::uint16_t>(parts.tm_min),
          static_cast<std::uint16_t>(parts.tm_sec),
          static_cast<std::uint16_t>(milliseconds)};
}

// ---- The functions, in the order of the recorder's import table ------------------------------

// The recorder closes files and mappings with the same call: a handle says which it is.
struct Handle {
    bool mapping;
    int fd;
    std::uint64_t size;
};
WINAPI_SHIM BOOL CloseAny(HANDLE h) {
    auto* handle = static_cast<Handle*>(h);
    if (!handle->mapping) ::close(handle->fd);
    delete handle;
    return 1;
}

WINAPI_SHIM BOOL CreateDirectoryW(const WCHAR* path, void*) {
    if (::mkdir(Path(path).c_str(), 0777) == 0) return 1;
    return Fail(errno == EEXIST ? kErrorAlreadyExists : kErrorFileNotFound);
}

WINAPI_SHIM HANDLE CreateFileMappingW(HANDLE file, void*, DWORD, DWORD high, DWORD low,
                                      const WCHAR*) {
    auto* f = static_cast<Handle*>(file);
    struct stat st {};
    ::fstat(f->fd, &st);
    std::uint64_t size = static_cast<std::uint64_t>(high) << 32 | low;
    if (size == 0) size = static_cast<std::uint64_t>(st.st_size);
    if (size > static_cast<std::uint64_t>(st.st_size) &&
        ::ftruncate(f->fd, static_cast<off_t>(size)) != 0) {
        Fail(kErrorDiskFull);
        return nullptr;
    }
    return new Handle{true, f->fd, size};
}

WINAPI_SHIM HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD, void*, DWORD disposition,
                               DWORD, HANDLE) {
    const std::string p = Path(path);
    const bool existed = ::access(p.c_str(), F_OK) == 0;
    int flags = (access & kGenericWrite) != 0 ? O_RDWR : O_RDONLY;
    if (disposition == kCreateAlways) flags |= O_CREAT | O_TRUNC;
    if (disposition == kOpenAlways) flags |= O_CREAT;
    const int fd = ::open(p.c_str(), flags, 0666);
    if (fd < 0) {
        Fail(kErrorFileNotFound);
        return kInvalidHandle;
    }
    lastError = existed && (disposition == kOpenAlways || disposition == kCreateAlways)
                    ? kErrorAlreadyExists
                    : 0;
    return new Handle{false, fd, 0};
}

WINAPI_SHIM BOOL FileTimeToLocalFileTime(const FileTime* from, FileTime* to) {
    *to = *from;
    return 1;
}

WINAPI_SHIM BOOL FileTimeToSystemTime(const FileTime* from, SystemTime* to) {
    const std::int64_t units = static_cast<std::int64_t>(from->high) << 32 | from->low;
    ToSystemTime(static_cast<std::time_t>(units / kFileTimeUnitsPerSecond - kFileTimeToUnixSeconds),
                 static_cast<unsigned>(units % kFileTimeUnitsPerSecond / 10000), to);
    return 1;
}

WINAPI_SHIM HANDLE FindResourceW(HANDLE, const WCHAR*, const WCHAR*) { return nullptr; }

WINAPI_SHIM BOOL FreeLibrary(HANDLE module) {
    auto found = Modules().find(module);
    if (found == Modules().end()) return 0;
    constexpr std::uint32_t kProcessDetach = 0;
    found->second->CallEntry(kProcessDetach);
    Modules().erase(found);
    return 1;
}

WINAPI_SHIM HANDLE GetCurrentProcess() { return kInvalidHandle; }
WINAPI_SHIM DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
// The thread's id, asked of the system once: Windows reads it from the thread's own block.
WINAPI_SHIM DWORD GetCurrentThreadId() {
    if (threadId == 0) [[unlikely]]
        threadId = static_cast<DWORD>(::syscall(SYS_gettid));
    return threadId;
}

WINAPI_SHIM DWORD GetFileAttributesW(const WCHAR* path) {
    struct stat st {};
    if (::stat(Path(path).c_str(), &st) != 0) {
        Fail(kErrorFileNotFound);
        return kInvalidAttributes;
    }
    return S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
}

WINAPI_SHIM BOOL GetFileSizeEx(HANDLE file, std::int64_t* size) {
    struct stat st {};
    if (::fstat(static_cast<Handle*>(file)->fd, &st) != 0) return Fail(kErrorFileNotFound);
    *size = st.st_size;
    return 1;
}

WINAPI_SHIM DWORD GetFullPathNameW(const WCHAR* path, DWORD capacity, WCHAR* out, WCHAR** part) {
    if (part != nullptr) *part = nullptr;
    std::string p = Path(path);
    const std::size_t needed = p.size() + 1;
    if (capacity < needed) return static_cast<DWORD>(needed);
    return Copy(p, out, capacity);
}

WINAPI_SHIM DWORD GetLastError() { return lastError; }

WINAPI_SHIM void GetLocalTime(SystemTime* t) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ToSystemTime(now.tv_sec, static_cast<unsigned>(now.tv_nsec / 1000000), t);
}

WINAPI_SHIM DWORD GetModuleFileNameW(HANDLE module, WCHAR* out, DWORD capacity) {
    if (module == nullptr) {
        char self[4096];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        return Copy(std::string(self, n > 0 ? static_cast<std::size_t>(n) : 0), out, capacity);
    }
    if (auto found = Modules().find(module); found != Modules().end()) {
        return Copy(found->second->path(), out, capacity);
    }
    if (auto found = Named().find(module); found != Named().end()) {
        return Copy(found->second, out, capacity);
    }
    return Fail(kErrorFileNotFound);
}

WINAPI_SHIM HANDLE GetModuleHandleW(const WCHAR*) { return nullptr; }

WINAPI_SHIM void* GetProcAddress(HANDLE module, const char* name) {
    auto found = Modules().find(module);
    return found == Modules().end() ? nullptr : found->second->Export(name);
}

WINAPI_SHIM BOOL GetProcessTimes(HANDLE, FileTime* created, FileTime* exited, FileTime* kernel,
                                 FileTime* user) {
    // The process's start, as the file time of now when first asked.
    static const std::int64_t start = [] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return (now.tv_sec + kFileTimeToUnixSeconds) * kFileTimeUnitsPerSecond;
    }();
    *created = {static_cast<DWORD>(start), static_cast<DWORD>(start >> 32)};
    *exited = *kernel = *user = {0, 0};
    return 1;
}

WINAPI_SHIM HANDLE LoadLibraryW(const WCHAR* path) {
    std::string error;
    std::unique_ptr<PeImage> image = PeImage::Map(Path(path), error, Kernel32Import);
    constexpr std::uint32_t kProcessAttach = 1;
    if (!image || !image->CallEntry(kProcessAttach)) {
        Fail(kErrorFileNotFound);
        return nullptr;
    }
    void* base = image->base();
    Modules()[base] = std::move(image);
    return base;
}

WINAPI_SHIM HANDLE LoadResource(HANDLE, HANDLE) { return nullptr; }
WINAPI_SHIM void* LockResource(HANDLE) { return nullptr; }

WINAPI_SHIM void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD high, DWORD low,
                                std::size_t bytes) {
    auto* m = static_cast<Handle*>(mapping);
    const std::uint64_t offset = static_cast<std::uint64_t>(high) << 32 | low;
    if (bytes == 0) bytes = static_cast<std::size_t>(m->size - offset);
    const int protection = (access & kFileMapWrite) != 0 ? PROT_READ | PROT_WRITE : PROT_READ;
    void* view = ::mmap(nullptr, bytes, protection, MAP_SHARED, m->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        Fail(kErrorNotEnoughMemory);
        return nullptr;
    }
    Views()[view] = bytes;
    return view;
}

WINAPI_SHIM int MultiByteToWideChar(DWORD, DWORD, const char*, int, WCHAR*, int) { return 0; }

WINAPI_SHIM BOOL QueryPerformanceCounter(std::int64_t* counter) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    *counter = now.tv_sec * kFileTimeUnitsPerSecond + now.tv_nsec / 100;
    return 1;
}
WINAPI_SHIM BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
    *frequency = kFileTimeUnitsPerSecond;
    return 1;
}

WINAPI_SHIM BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void*) {
    const ssize_t n = ::read(static_cast<Handle*>(file)->fd, buffer, bytes);
    if (n < 0) return Fail(kErrorFileNotFound);
    *read = static_cast<DWORD>(n);
    return 1;
}

WINAPI_SHIM BOOL SetEndOfFile(HANDLE file) {
    const int fd = static_cast<Handle*>(file)->fd;
    return ::ftruncate(fd, ::lseek(fd, 0, SEEK_CUR)) == 0 ? 1 : Fail(kErrorAccessDenied);
}

WINAPI_SHIM BOOL SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* position,
                                  DWORD method) {
    const off_t at = ::lseek(static_cast<Handle*>(file)->fd, static_cast<off_t>(distance),
                             static_cast<int>(method));  // FILE_BEGIN 0, CURRENT 1, END 2
    if (at < 0) return Fail(kErrorAccessDenied);
    if (position != nullptr) *position = at;
    return 1;
}

WINAPI_SHIM DWORD SizeofResource(HANDLE, HANDLE) { return 0; }

WINAPI_SHIM BOOL UnmapViewOfFile(void* view) {
    auto found = Views().find(view);
    if (found == Views().end()) return 0;
    ::munmap(view, found->second);
    Views().erase(found);
    return 1;
}

WINAPI_SHIM BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void*) {
    const ssize_t n = ::write(static_cast<Handle*>(file)->fd, buffer, bytes);
    if (n < 0) return Fail(kErrorDiskFull);
    *written = static_cast<DWORD>(n);
    return 1;
}

struct Function {
    const char* name;
    void* address;
};

template <typename F>
void* Address(F f) {
    return reinterpret_cast<void*>(f);
}

const Function kFunctions[] = {
    {"CloseHandle", Address(CloseAny)},
    {"CreateDirectoryW", Address(CreateDirectoryW)},
    {"CreateFileMappingW", Address(CreateFileMappingW)},
    {"CreateFileW", Address(CreateFileW)},
    {"FileTimeToLocalFileTime", Address(FileTimeToLocalFileTime)},
    {"FileTimeToSystemTime", Address(FileTimeToSystemTime)},
    {"FindResourceW", Address(FindResourceW)},
    {"FreeLibrary", Address(FreeLibrary)},
    {"GetCurrentProcess", Address(GetCurrentProcess)},
    {"GetCurrentProcessId", Address(GetCurrentProcessId)},
    {"GetCurrentThreadId", Address(GetCurrentThreadId)},
    {"GetFileAttributesW", Address(GetFileAttributesW)},
    {"GetFileSizeEx", Address(GetFileSizeEx)},
    {"GetFullPathNameW", Address(GetFullPathNameW)},
    {"GetLastError", Address(GetLastError)},
    {"GetLocalTime", Address(GetLocalTime)},
    {"GetModuleFileNameW", Address(GetModuleFileNameW)},
    {"GetModuleHandleW", Address(GetModuleHandleW)},
    {"GetProcAddress", Address(GetProcAddress)},
    {"GetProcessTimes", Address(GetProcessTimes)},
    {"LoadLibraryW", Address(LoadLibraryW)},
    {"LoadResource", Address(LoadResource)},
    {"LockResource", Address(LockResource)},
    {"MapViewOfFile", Address(MapViewOfFile)},
    {"MultiByteToWideChar", Address(MultiByteToWideChar)},
    {"QueryPerformanceCounter", Address(QueryPerformanceCounter)},
    {"QueryPerformanceFrequency", Address(QueryPerformanceFrequency)},
    {"ReadFile", Address(ReadFile)},
    {"SetEndOfFile", Address(SetEndOfFile)},
    {"SetFilePointerEx", Address(SetFilePointerEx)},
    {"SizeofResource", Address(SizeofResource)},
    {"UnmapViewOfFile", Address(UnmapViewOfFile)},
    {"WriteFile", Address(WriteFile)},
};

}  // namespace

void NameModule(const void* base, const std::string& path) { Named()[base] = path; }

void* Kernel32Import(const char* dll, const char* function) {
    if (strcasecmp(dll, "kernel32.dll") != 0) return nullptr;
    for (const Function& f : kFunctions) {
        if (std::strcmp(f.name, function) == 0) return f.address;
    }
    return nullptr;
}

}  // namespace atsbench
