// Sections: temporary files (on Windows, ones that remove themselves); opening files (and reading
// at offsets); writing in parts on threads; atomic and scratch files; what a path names;
// interrupts; the output set; reading.
#include "host/platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "host/platform/WideText.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <semaphore>
#include <system_error>
#include <thread>
#endif

namespace atshost {

namespace {

std::string Unique(const std::string& besides, const char* tag) {
    static unsigned counter = 0;
#ifdef _WIN32
    const unsigned long process = static_cast<unsigned long>(_getpid());
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    return besides + "." + tag + "-" + std::to_string(process) + "-" + std::to_string(++counter);
}

std::string Reason() { return std::strerror(errno); }

// ---- Temporary files ----

#ifdef _WIN32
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

// Closes the keeper of a temporary file of this process: with the disposition still set, the
// file goes as soon as no other handle holds it.
void Forget(const std::string& path) {
    std::vector<Temporary>& all = Temporaries();
    for (auto t = all.begin(); t != all.end(); ++t) {
        if (t->path == path && t->own) {
            CloseHandle(t->keeper);
            all.erase(t);
            return;
        }
    }
}
#endif

// A file opened for writing is cut to nothing only when it holds something: on ext4 any cut, even
// of an empty file, has the whole file flushed to the disk when the last handle to it closes
// (under Wine, CREATE_ALWAYS is such a cut), and for a trace of hundreds of MB that kept the run
// waiting on the disk. (Natively OpenStream does the same.)
#ifdef _WIN32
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
#endif

// Creates the empty temporary file path.
bool MakeTemporary(const std::string& path) {
#ifdef _WIN32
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
#else
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
#endif
}

void RemoveTemporary(const std::string& path) {
#ifdef _WIN32
    Forget(path);
#else
    std::remove(path.c_str());
#endif
}

// Puts the finished temporary file in place of target, or removes it.
bool PutInPlace(const std::string& temporary, const std::string& target) {
#ifdef _WIN32
    const HANDLE keeper = KeeperOf(temporary);
    // The disposition is cleared only now, so that a process ended a moment before leaves nothing.
    const bool moved =
        keeper != nullptr && MarkForRemoval(keeper, false) &&
        MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!moved && keeper != nullptr) MarkForRemoval(keeper, true);
    Forget(temporary);
    return moved;
#else
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
#endif
}

}  // namespace

// ---- Opening files ----

std::FILE* OpenStream(const std::string& path, const char* mode) {
    const bool write = mode[0] == 'w';
#ifdef _WIN32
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
#else
    if (!write) return std::fopen(path.c_str(), mode);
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
#endif
}

FileAtOffsets::FileAtOffsets(const std::string& path) {
#ifdef _WIN32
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
    handle_ = h;
    LARGE_INTEGER size{};
    ok_ = GetFileSizeEx(h, &size) != 0;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
#else
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ok_ = fd_ != -1 && fstat(fd_, &st) == 0;
    size_ = ok_ ? static_cast<std::uint64_t>(st.st_size) : 0;
#endif
}

FileAtOffsets::~FileAtOffsets() {
#ifdef _WIN32
    if (handle_ != nullptr) CloseHandle(handle_);
#else
    if (fd_ != -1) close(fd_);
#endif
}

bool FileAtOffsets::ReadAt(std::uint64_t offset, void* to, std::size_t size) const {
    if (!ok_) return false;
    char* into = static_cast<char*>(to);
    while (size > 0) {
#ifdef _WIN32
        // A read that says its offset reads there, on a handle of any kind.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        constexpr std::size_t kMostRead = std::size_t{1} << 30;
        DWORD got = 0;
        if (!ReadFile(handle_, into, static_cast<DWORD>(std::min(size, kMostRead)), &got, &at)) {
            return false;
        }
#else
        const ssize_t got = pread(fd_, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
#endif
        if (got == 0) return false;
        into += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ReadLine(std::FILE* f, std::string& line) {
    line.clear();
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        const std::size_t n = std::strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n') return (line.append(buffer, n - 1), true);
        line.append(buffer, n);
    }
    return !line.empty();
}

bool CopyFileInto(const std::string& from, const std::string& to, std::string& error) {
    const OpenedFile in(OpenStream(from, "rb"));
    if (!in) return (error = from + ": cannot read: " + Reason(), false);
    std::FILE* out = OpenStream(to, "wb");
    if (out == nullptr) return (error = to + ": cannot write: " + Reason(), false);
    char buffer[65536];
    std::size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
        ok = std::fwrite(buffer, 1, n, out) == n;
    }
    ok = ok && std::ferror(in.get()) == 0;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) error = to + ": cannot write: " + Reason();
    return ok;
}

// ---- Writing in parts on threads ----

namespace {

// The threads that make the parts, and the counts they and the writing wait on. (The Windows
// compilers' C++ library has no threads of its own, so there they come from the system.)
#ifdef _WIN32
// A lock and a condition variable, not a semaphore: under Wine those wait in the process itself,
// a semaphore by a call to the Wine server.
class Count {
  public:
    explicit Count(long initial) : count_(initial) {}
    void Take() {
        AcquireSRWLockExclusive(&lock_);
        while (count_ == 0) SleepConditionVariableSRW(&given_, &lock_, INFINITE, 0);
        --count_;
        ReleaseSRWLockExclusive(&lock_);
    }
    void Give() {
        AcquireSRWLockExclusive(&lock_);
        ++count_;
        ReleaseSRWLockExclusive(&lock_);
        WakeConditionVariable(&given_);
    }

  private:
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE given_ = CONDITION_VARIABLE_INIT;
    long count_;
};

// Runs work(argument) on a thread of its own, if one can be started.
class Worker {
  public:
    using Work = void (*)(void*);
    void Start(Work work, void* argument) {
        work_ = work;
        argument_ = argument;
        handle_ = CreateThread(nullptr, 0, Enter, this, 0, nullptr);
    }
    bool started() const { return handle_ != nullptr; }
    void Join() {
        if (handle_ == nullptr) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    static DWORD WINAPI Enter(void* self) {
        const Worker& w = *static_cast<Worker*>(self);
        w.work_(w.argument_);
        return 0;
    }
    Work work_ = nullptr;
    void* argument_ = nullptr;
    HANDLE handle_ = nullptr;
};
#else
class Count {
  public:
    explicit Count(long initial) : count_(initial) {}
    void Take() { count_.acquire(); }
    void Give() { count_.release(); }

  private:
    std::counting_semaphore<> count_;
};

// Runs work(argument) on a thread of its own, if one can be started.
class Worker {
  public:
    using Work = void (*)(void*);
    void Start(Work work, void* argument) {
        try {
            thread_ = std::thread(work, argument);
        } catch (const std::system_error&) {
        }
    }
    bool started() const { return thread_.joinable(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};
#endif

// How many threads the machine runs at once.
int HardwareThreads() {
#ifdef _WIN32
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
#else
    return static_cast<int>(std::thread::hardware_concurrency());
#endif
}

}  // namespace

// What the writing and its makers share: the stream, and whether the writing has stopped.
struct PartWriter::Shared {
    Shared(std::FILE* file, const MakePart& maker, std::uint64_t count)
        : out(file), make(maker), parts(count) {}
    bool stopped() const { return stop.load(std::memory_order_acquire); }
    void Stop() { stop.store(true, std::memory_order_release); }
    // Writes a block; false, having stopped the writing, if the write failed.
    bool Put(const char* data, std::size_t size) {
        Reserve(size);
        if (size == 0 || std::fwrite(data, 1, size, out) == size) return (written += size, true);
        error = errno != 0 ? errno : EIO;
        Stop();
        return false;
    }

#ifdef _WIN32
    void Reserve(std::size_t) {}
    void ReleaseReserve() {}
#else
    // Natively the file's space is reserved ahead of the writes, kReserveBytes at a time, without
    // changing its size: ext4 then copies the blocks into the file's pages faster than when each
    // write must also find room for them. (Wine has no such call.) A failed reservation is only a
    // slower write.
    static constexpr std::uint64_t kReserveBytes = std::uint64_t{32} << 20;
    void Reserve(std::size_t size) {
        if (written + size <= reserved) return;
        if (fallocate(fileno(out), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved),
                      static_cast<off_t>(kReserveBytes)) != 0) {
            return;
        }
        reserved += kReserveBytes;
    }
    // Gives back the space reserved past the end.
    void ReleaseReserve() {
        if (reserved > written && ftruncate(fileno(out), static_cast<off_t>(written)) == 0) {
            reserved = written;
        }
    }
#endif

    std::FILE* out;
    const MakePart& make;
    std::uint64_t parts;
    std::atomic<bool> stop{false};
    int error = 0;  // the failed write's errno
    std::uint64_t written = 0, reserved = 0;
};

// One thread's share of the parts, or (direct) the calling thread's when it makes them all. Its
// blocks go round: the thread fills one while the writing takes the others in turn.
struct PartWriter::Maker {
    static constexpr int kRing = 3;

    Maker(Shared& writing, bool writesItself) : shared(writing), direct(writesItself) {}

    char* Block(int index) { return &memory[static_cast<std::size_t>(index) * kBlockBytes]; }

    // Hands the block being filled over with its first used bytes, and returns the next one.
    char* Hand(std::size_t used, bool last, bool made) {
        if (shared.stopped()) return Block(filling);
        if (direct) {
            if (shared.Put(Block(filling), used) && Interrupted()) shared.Stop();
            return Block(filling);
        }
        handed[filling] = {used, last, made};
        full.Give();
        filling = (filling + 1) % kRing;
        free.Take();
        return Block(filling);
    }

    // The thread: every stride-th part from first on, until the writing stops.
    void Run() {
        go.Take();
        for (std::uint64_t part = first; part < shared.parts && !shared.stopped(); part += stride) {
            Blocks blocks(*this);
            const bool made = shared.make(part, blocks);
            Hand(static_cast<std::size_t>(blocks.at_ - blocks.start_), true, made);
            if (!made) return;
        }
    }

    struct Handed {
        std::size_t used;
        bool last;  // of its part
        bool made;  // false: its part could not be made
    };
    Shared& shared;
    bool direct;
    std::unique_ptr<char[]> memory{new char[kRing * kBlockBytes]};  // not cleared: filled first
    Handed handed[kRing] = {};
    Count free{kRing - 1};  // the blocks written and not yet refilled; the thread fills one
    Count full{0};          // the blocks handed over and not yet written
    Count go{0};            // given once the thread knows its parts
    int filling = 0;        // the block the thread fills
    int taking = 0;         // the next block to write
    std::uint64_t first = 0, stride = 1;
    Worker worker;
};

PartWriter::Blocks::Blocks(Maker& maker)
    : maker_(maker), start_(maker.Block(maker.filling)), at_(start_) {}

void PartWriter::Blocks::Hand(bool last) {
    start_ = at_ = maker_.Hand(static_cast<std::size_t>(at_ - start_), last, true);
}

void PartWriter::Blocks::Put(const char* text, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kBlockBytes);
        std::memcpy(Room(n), text, n);
        at_ += n;
        text += n;
        size -= n;
    }
}

int PartWriter::Threads() { return std::clamp(HardwareThreads() - 1, 1, kMostThreads); }

PartWriter::Outcome PartWriter::Write(std::FILE* out, std::uint64_t parts, const MakePart& make,
                                      const std::function<void(std::uint64_t part)>& progress,
                                      std::string& reason, int threads) {
    // The blocks are as large as a write gets: the stream's own buffer would only copy them.
    std::setvbuf(out, nullptr, _IONBF, 0);
    Shared shared(out, make, parts);
    bool made = true;
    std::vector<std::unique_ptr<Maker>> makers;
    while (makers.size() < std::min(static_cast<std::uint64_t>(threads), parts)) {
        auto maker = std::make_unique<Maker>(shared, false);
        maker->worker.Start([](void* m) { static_cast<Maker*>(m)->Run(); }, maker.get());
        if (!maker->worker.started()) break;
        makers.push_back(std::move(maker));
    }
    if (makers.empty()) {
        Maker self(shared, true);
        for (std::uint64_t part = 0; part < parts && made && !shared.stopped(); ++part) {
            progress(part);
            Blocks blocks(self);
            made = make(part, blocks);
            if (made) blocks.Hand(true);
        }
    } else {
        const std::uint64_t stride = makers.size();
        for (std::uint64_t i = 0; i < stride; ++i) {
            makers[i]->first = i;
            makers[i]->stride = stride;
            makers[i]->go.Give();
        }
        for (std::uint64_t part = 0; part < parts && made && !shared.stopped(); ++part) {
            progress(part);
            Maker& m = *makers[part % stride];
            for (bool last = false; !last && made && !shared.stopped();) {
                m.full.Take();
                const Maker::Handed handed = m.handed[m.taking];
                if (handed.made && shared.Put(m.Block(m.taking), handed.used) && Interrupted()) {
                    shared.Stop();
                }
                m.taking = (m.taking + 1) % Maker::kRing;
                m.free.Give();
                last = handed.last;
                made = handed.made;
            }
        }
        // A thread that waits for a free block is let go, and makes nothing more.
        shared.Stop();
        for (const auto& m : makers) {
            for (int k = 0; k < Maker::kRing; ++k) m->free.Give();
            m->worker.Join();
        }
    }
    shared.ReleaseReserve();
    if (shared.error != 0) return (reason = std::strerror(shared.error), Outcome::WriteFailed);
    if (!made) return Outcome::Unmade;
    return Interrupted() ? Outcome::Interrupted : Outcome::Written;
}

#ifdef _WIN32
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
#endif

// ---- Atomic and scratch files ----

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
#ifdef _WIN32
    // The temporary file of an output is already a temporary file: written in place, it is put
    // in place of its own target by whoever made it.
    if (KeeperOf(target_) != nullptr) {
        file_ = OpenStream(target_, "wb");
        if (file_ == nullptr) error_ = target_ + ": cannot write: " + Reason();
        return;
    }
#endif
    temporary_ = Unique(target_, "partial");
    if (MakeTemporary(temporary_)) file_ = OpenStream(temporary_, "wb");
    if (file_ == nullptr) {
        error_ = target_ + ": cannot write: " + Reason();
        RemoveTemporary(temporary_);
    }
}

AtomicFile::~AtomicFile() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    if (!temporary_.empty()) RemoveTemporary(temporary_);
}

bool AtomicFile::Commit() {
    if (file_ == nullptr) return false;
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        error_ = target_ + ": cannot write: " + Reason();
        if (!temporary_.empty()) RemoveTemporary(temporary_);
        return false;
    }
    if (!temporary_.empty() && !PutInPlace(temporary_, target_)) {
        error_ = target_ + ": cannot put the finished file in place";
        return false;
    }
    return true;
}

namespace {

std::string FolderOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("\\/");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Windows compares names without regard to case.
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
#else
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
#endif
}

enum class Found { Missing, Regular, Folder, Link, Other, Unknown };

// What path names, without following a final symbolic link, and its identity on the volume.
Found Look(const std::string& path, std::uint64_t& volume, std::uint64_t& index) {
#ifdef _WIN32
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Found::Missing
                                                                      : Found::Unknown;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Found::Link;
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Found::Unknown;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known) return Found::Unknown;
    volume = info.dwVolumeSerialNumber;
    index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Found::Folder;
    return type == FILE_TYPE_DISK ? Found::Regular : Found::Other;
#else
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Unknown;
    }
    volume = static_cast<std::uint64_t>(st.st_dev);
    index = static_cast<std::uint64_t>(st.st_ino);
    if (S_ISLNK(st.st_mode)) return Found::Link;
    if (S_ISDIR(st.st_mode)) return Found::Folder;
    return S_ISREG(st.st_mode) ? Found::Regular : Found::Other;
#endif
}

volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD event) {
    interrupted = 1;
    // Closing the console ends the process once this returns: give the run time to clean up,
    // which ends the process itself.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(INFINITE);
    }
    return TRUE;
}
#else
void OnSignal(int) { interrupted = 1; }
#endif

}  // namespace

ScratchFile::ScratchFile(const std::string& besides, const char* tag)
    : path_(Unique(besides, tag)) {
    ok_ = MakeTemporary(path_);
    if (!ok_) error_ = besides + ": cannot write beside it: " + Reason();
}

ScratchFile::~ScratchFile() {
    if (ok_) RemoveTemporary(path_);
}

bool OutputSet::Identify(const std::string& path, Identity& id, std::string& error) {
    id = Identity{};
    switch (Look(path, id.volume, id.index)) {
        case Found::Regular:
            return true;
        case Found::Missing: {
            // Through "/." a folder that is a link counts as the folder it leads to.
            const std::string folder = FolderOf(path);
            const Found kind = Look(folder, id.volume, id.index);
            if (kind == Found::Regular || kind == Found::Other) {
                return (error = "cannot write: " + folder + " is not a folder", false);
            }
            switch (Look(folder + "/.", id.volume, id.index)) {
                case Found::Folder:
                    break;
                case Found::Missing:
                    return (error = "cannot write: the folder " + folder + " does not exist",
                            false);
                default:
                    return (error = "cannot write: " + folder + " is not a folder", false);
            }
            id.name = NameOf(path);
            return true;
        }
        case Found::Folder:
            return (error = "is a folder; name a file", false);
        case Found::Link:
            return (error = "is a symbolic link; name the file itself", false);
        case Found::Other:
            return (error =
                        "is not a regular file (a device or a pipe, say); outputs are only "
                        "written to regular files",
                    false);
        case Found::Unknown:
            break;
    }
    return (error = "cannot check: " + Reason(), false);
}

void OutputSet::Protect(const std::string& input) {
    Identity id;
    std::string ignored;
    if (Identify(input, id, ignored)) inputs_.push_back({id, input});
}

bool OutputSet::Add(const std::string& what, const std::string& target, std::string& partial,
                    std::string& error) {
    Identity id;
    std::string why;
    if (!Identify(target, id, why)) return (error = target + ": " + why, false);
    for (const Input& input : inputs_) {
        if (input.id == id) {
            return (error = target + ": the " + what + " would replace " + input.path +
                            ", which this run reads",
                    false);
        }
    }
    for (const Entry& e : entries_) {
        if (e.id == id) {
            return (error = target + ": the " + what + " and the " + e.what + " (" + e.target +
                            ") would be the same file",
                    false);
        }
    }
    partial = Unique(target, "partial");
    if (!MakeTemporary(partial)) return (error = target + ": cannot write: " + Reason(), false);
    entries_.push_back({what, target, partial, id, false});
    return true;
}

void OutputSet::Drop(const std::string& partial) {
    for (Entry& e : entries_) {
        if (e.partial == partial && !e.committed) {
            RemoveTemporary(e.partial);
            e.committed = true;
        }
    }
}

bool OutputSet::Commit(std::string& error) {
    for (Entry& e : entries_) {
        if (e.committed) continue;
        if (!PutInPlace(e.partial, e.target)) {
            error = e.target + ": cannot put the finished file in place";
            Discard();
            return false;
        }
        e.committed = true;
    }
    return true;
}

void OutputSet::Discard() {
    for (Entry& e : entries_) {
        if (!e.committed) RemoveTemporary(e.partial);
        e.committed = true;
    }
}

void CatchInterrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

bool Interrupted() { return interrupted != 0; }

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* f = OpenStream(path, "rb");
    if (f == nullptr) {
        error = path + ": cannot read: " + Reason();
        return false;
    }
    text.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) error = path + ": cannot read: " + Reason();
    return ok;
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace atshost
