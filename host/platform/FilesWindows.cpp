// Files.h, Paths.h, ChildTemporaries.h and the system's part of the file code (SystemFiles.h) on
// Windows, where every path is UTF-8 turned into UTF-16.
//
// Sections: the temporary files this process holds (each through a handle that keeps the delete
// disposition); streams; reads at offsets; handing temporary files to a child; paths; temporary
// files made, removed and put in place; what a path names; room for a long write.
#include "host/platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/platform/ChildTemporaries.h"
#include "host/platform/Paths.h"
#include "host/platform/SystemFiles.h"
#include "host/platform/WideText.h"

namespace atshost {

namespace {

// ---- The temporary files this process holds ----

struct Temporary {
    std::string path;
    HANDLE keeper;  // holds the delete disposition; inheritable, for a supervised child
    bool own;       // made by this process, not handed down
};

std::vector<Temporary>& Temporaries() {
    static std::vector<Temporary> temporaries;
    return temporaries;
}

HANDLE KeeperOf(const std::string& path) {
    for (const Temporary& t : Temporaries()) {
        if (t.path == path) return t.keeper;
    }
    return nullptr;
}

// Closes the keeper of a temporary file of this process: with the disposition still set, the
// file goes as soon as no other handle holds it.
void CloseKeeper(const std::string& path) {
    std::vector<Temporary>& all = Temporaries();
    for (auto t = all.begin(); t != all.end(); ++t) {
        if (t->path == path && t->own) {
            CloseHandle(t->keeper);
            all.erase(t);
            return;
        }
    }
}

// errno for the system's error, so that every body reports failures alike.
void SetErrno(DWORD error) {
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND     ? ENOENT
            : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
            : error == ERROR_DISK_FULL                                         ? ENOSPC
                                                                               : EIO;
}

bool MarkForRemoval(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// ---- Streams ----

// A file opened for writing is cut to nothing only when it holds something: on ext4 any cut, even
// of an empty file, has the whole file flushed to the disk when the last handle to it closes
// (under Wine, CREATE_ALWAYS is such a cut), and for a trace of hundreds of MB that kept the run
// waiting on the disk.
bool CutToNothing(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) return true;
    LARGE_INTEGER size{}, start{};
    return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && GetFileSizeEx(h, &size) &&
           (size.QuadPart == 0 || SetEndOfFile(h));
}

std::FILE* StreamOf(HANDLE h, bool write) {
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (write ? _O_WRONLY : _O_RDONLY));
    if (fd == -1) return (CloseHandle(h), nullptr);
    std::FILE* f = _fdopen(fd, write ? "wb" : "rb");
    if (f == nullptr) _close(fd);
    return f;
}

}  // namespace

std::FILE* OpenStream(const std::string& path, const char* mode) {
    const bool write = mode[0] == 'w';
    if (const HANDLE keeper = KeeperOf(path)) {
        HANDLE h = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), keeper, GetCurrentProcess(), &h, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            return (SetErrno(GetLastError()), nullptr);
        }
        LARGE_INTEGER start{};
        if (write ? !CutToNothing(h) : !SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) {
            SetErrno(GetLastError());
            CloseHandle(h);
            return nullptr;
        }
        return StreamOf(h, write);
    }
    const std::wstring wide = Wide(path);
    if (!write) return _wfopen(wide.c_str(), L"rb");
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return (SetErrno(GetLastError()), nullptr);
    if (!CutToNothing(h)) {
        SetErrno(GetLastError());
        CloseHandle(h);
        return nullptr;
    }
    return StreamOf(h, true);
}

bool Seek(std::FILE* f, std::uint64_t at) {
    return _fseeki64(f, static_cast<long long>(at), SEEK_SET) == 0;
}

// ---- Reads at offsets ----

FileAtOffsets::FileAtOffsets(const std::string& path) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (const HANDLE keeper = KeeperOf(path)) {
        if (!DuplicateHandle(GetCurrentProcess(), keeper, GetCurrentProcess(), &h, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            h = INVALID_HANDLE_VALUE;
        }
    } else {
        h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno(GetLastError());
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER size{};
    ok_ = GetFileSizeEx(h, &size) != 0;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

FileAtOffsets::~FileAtOffsets() {
    if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool FileAtOffsets::ReadAt(std::uint64_t offset, void* to, std::size_t size) const {
    if (!ok_) return false;
    char* into = static_cast<char*>(to);
    while (size > 0) {
        // A read that says its offset reads there, on a handle of any kind.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        constexpr std::size_t kMostRead = std::size_t{1} << 30;
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), into,
                      static_cast<DWORD>(std::min(size, kMostRead)), &got, &at)) {
            return false;
        }
        if (got == 0) return false;
        into += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// ---- Handing temporary files to a child ----

std::string TemporariesForChild(const std::vector<std::string>& named) {
    std::string out;
    for (const Temporary& t : Temporaries()) {
        bool wanted = false;
        for (const std::string& n : named) wanted = wanted || n == t.path;
        if (wanted)
            out += std::to_string(reinterpret_cast<std::uintptr_t>(t.keeper)) + " " + t.path + "\n";
    }
    return out;
}

void AdoptTemporaries(const std::string& handedDown) {
    std::size_t at = 0;
    while (at < handedDown.size()) {
        std::size_t end = handedDown.find('\n', at);
        if (end == std::string::npos) end = handedDown.size();
        const std::string line = handedDown.substr(at, end - at);
        at = end + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const auto handle = reinterpret_cast<HANDLE>(
            static_cast<std::uintptr_t>(std::strtoull(line.c_str(), nullptr, 10)));
        Temporaries().push_back({line.substr(space + 1), handle, false});
    }
}

// ---- Paths ----

std::string FullPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    std::wstring full;
    // The room asked for first can fall short if the working folder changes in between.
    for (DWORD room = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr); room > 0;) {
        full.resize(room);
        const DWORD got = GetFullPathNameW(wide.c_str(), room, full.data(), nullptr);
        if (got == 0) break;
        if (got < room) return (full.resize(got), Utf8(full));
        room = got;
    }
    return path;
}

namespace system {

unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }

// ---- Temporary files made, removed and put in place ----

bool MakeTemporary(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return (SetErrno(GetLastError()), false);
    if (!CutToNothing(h) || !MarkForRemoval(h, true)) {
        SetErrno(GetLastError());
        CloseHandle(h);
        DeleteFileW(Wide(path).c_str());
        return false;
    }
    Temporaries().push_back({path, h, true});
    return true;
}

void RemoveTemporary(const std::string& path) { CloseKeeper(path); }

bool PutInPlace(const std::string& temporary, const std::string& target) {
    const HANDLE keeper = KeeperOf(temporary);
    // The disposition is cleared only now, so that a process ended a moment before leaves nothing.
    const bool moved =
        keeper != nullptr && MarkForRemoval(keeper, false) &&
        MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!moved && keeper != nullptr) MarkForRemoval(keeper, true);
    CloseKeeper(temporary);
    return moved;
}

bool HoldsTemporary(const std::string& path) { return KeeperOf(path) != nullptr; }

// ---- What a path names ----

FileOnVolume Examine(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {FileKind::Missing};
        // A device has no attributes to give (Wine's /dev/null, say), yet opens as one.
        const HANDLE device =
            CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (device != INVALID_HANDLE_VALUE) {
            const DWORD type = GetFileType(device);
            CloseHandle(device);
            if (type != FILE_TYPE_DISK) return {FileKind::Other};
        }
        return (SetErrno(e), FileOnVolume{FileKind::Unknown});
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {FileKind::Link};
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return (SetErrno(GetLastError()), FileOnVolume{FileKind::Unknown});
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD failure = GetLastError();
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known) return (SetErrno(failure), FileOnVolume{FileKind::Unknown});
    const FileKind kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder
                          : type == FILE_TYPE_DISK                ? FileKind::Regular
                                                                  : FileKind::Other;
    return {kind, info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string ComparedName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Windows compares names without regard to case.
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// ---- Room for a long write ----

// Wine has no call that reserves a file's space without changing its size, and nothing is ever
// reserved to give back.
bool ReserveSpace(std::FILE*, std::uint64_t, std::uint64_t) { return false; }
bool GiveBackSpace(std::FILE*, std::uint64_t) { return true; }

}  // namespace system

}  // namespace atshost
