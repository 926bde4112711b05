// Files.h, Paths.h and the system's part of the file code (SystemFiles.h) on POSIX.
#include "host/platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "host/platform/Paths.h"
#include "host/platform/SystemFiles.h"

namespace atshost {

// ---- Streams and reads at offsets ----

std::FILE* OpenStream(const std::string& path, const char* mode) {
    if (mode[0] != 'w') return std::fopen(path.c_str(), mode);
    // A file is cut to nothing only when it holds something: on ext4 any cut, even of an empty
    // file, has the whole file flushed to the disk when the last handle to it closes, and for a
    // trace of hundreds of MB that kept the run waiting on the disk.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd == -1) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0)) {
        const int reason = errno;
        close(fd);
        return (errno = reason, nullptr);
    }
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
    return f;
}

bool Seek(std::FILE* f, std::uint64_t at) {
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0;
}

FileAtOffsets::FileAtOffsets(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    handle_ = fd;
    struct stat st {};
    ok_ = fd != -1 && fstat(fd, &st) == 0;
    size_ = ok_ ? static_cast<std::uint64_t>(st.st_size) : 0;
}

FileAtOffsets::~FileAtOffsets() {
    if (handle_ != kNoHandle) close(static_cast<int>(handle_));
}

bool FileAtOffsets::ReadAt(std::uint64_t offset, void* to, std::size_t size) const {
    if (!ok_) return false;
    char* into = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t got =
            pread(static_cast<int>(handle_), into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// ---- Paths ----

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(path, failed);
    return failed ? path : full.lexically_normal().string();
}

namespace system {

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

// ---- Temporary files: plain files, removed by this process ----

bool MakeTemporary(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
}

void RemoveTemporary(const std::string& path) { std::remove(path.c_str()); }

bool PutInPlace(const std::string& temporary, const std::string& target) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

bool HoldsTemporary(const std::string&) { return false; }

// ---- What a path names ----

FileOnVolume Examine(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return {errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown};
    }
    const FileKind kind = S_ISLNK(st.st_mode)   ? FileKind::Link
                          : S_ISDIR(st.st_mode) ? FileKind::Folder
                          : S_ISREG(st.st_mode) ? FileKind::Regular
                                                : FileKind::Other;
    return {kind, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string ComparedName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Room for a long write ----

bool ReserveSpace(std::FILE* f, std::uint64_t offset, std::uint64_t bytes) {
    return fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(bytes)) == 0;
}

bool GiveBackSpace(std::FILE* f, std::uint64_t end) {
    return ftruncate(fileno(f), static_cast<off_t>(end)) == 0;
}

}  // namespace system

}  // namespace atshost
