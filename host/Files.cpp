// Sections: temporary and scratch files; what a path names; interrupts; the output set; reading.
#include "host/Files.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace atshost {

namespace {

// Puts the new name beside the given one, so the later rename stays within one folder: "run.svg"
// with the tag "partial" becomes "run.svg.partial-4242-1" in process 4242. The counter keeps
// repeated names for one target apart.
std::string Unique(const std::string& besides, const char* tag) {
    static unsigned counter = 0;
#ifdef _WIN32
    const unsigned long process = static_cast<unsigned long>(_getpid());
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    return besides + "." + tag + "-" + std::to_string(process) + "-" + std::to_string(++counter);
}

// Must be called before anything else that could change errno.
std::string Reason() { return std::strerror(errno); }

bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // On Windows std::rename fails when the target exists, so replacing has to be asked for
    // explicitly.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

// Does not throw when the file cannot be opened: file_ stays null, error_ holds the reason and
// Commit returns false.
AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    temporary_ = Unique(target_, "partial");
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) error_ = target_ + ": cannot write: " + Reason();
}

AtomicFile::~AtomicFile() {
    // A file still open here was never committed, so its partial content is removed and the target
    // stays as it was.
    if (file_ != nullptr) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

bool AtomicFile::Commit() {
    if (file_ == nullptr) return false;
    // The error flag has to be read before fclose, which ends the stream. fclose is tested too,
    // because it writes the last buffered bytes and can fail on a full disk.
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Tells the destructor that nothing is left to close, and makes a second Commit return false.
    file_ = nullptr;
    if (!written || !closed) {
        error_ = target_ + ": cannot write: " + Reason();
        std::remove(temporary_.c_str());
        return false;
    }
    // The first moment at which the target changes; until then an earlier file of that name is
    // intact.
    if (!Replace(temporary_, target_)) {
        error_ = target_ + ": cannot put the finished file in place";
        std::remove(temporary_.c_str());
        return false;
    }
    return true;
}

namespace {

// "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/", since cutting at position 0
// would leave an empty name for the root.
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

// Missing is kept apart from Unknown because a missing output may be created, while one that
// cannot be examined is refused.
enum class Found { Missing, Regular, Folder, Link, Other, Unknown };

// What path names, without following a final symbolic link, and its identity on the volume.
Found Look(const std::string& path, std::uint64_t& volume, std::uint64_t& index) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? Found::Missing
                                                                      : Found::Unknown;
    }
    // Decided from the attributes, because the open below would follow the link and identify its
    // target instead.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Found::Link;
    // An access of 0 asks for information alone, and sharing everything avoids disturbing other
    // users of the file. Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Found::Unknown;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!known) return Found::Unknown;
    volume = info.dwVolumeSerialNumber;
    // Joins the two 32-bit halves: high 1 and low 2 give 4294967298.
    index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Found::Folder;
    return type == FILE_TYPE_DISK ? Found::Regular : Found::Other;
#else
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        // ENOTDIR means an earlier part of the path is not a folder, so nothing can exist under
        // that name.
        return errno == ENOENT || errno == ENOTDIR ? Found::Missing : Found::Unknown;
    }
    volume = static_cast<std::uint64_t>(st.st_dev);
    index = static_cast<std::uint64_t>(st.st_ino);
    if (S_ISLNK(st.st_mode)) return Found::Link;
    if (S_ISDIR(st.st_mode)) return Found::Folder;
    return S_ISREG(st.st_mode) ? Found::Regular : Found::Other;
#endif
}

// The one thing the handlers write; volatile sig_atomic_t is the type C++ allows a signal handler
// to set for the program to read.
volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32
// Windows calls this on a thread of its own, so the wait below does not hold up the run. TRUE
// keeps the default handler from ending the process.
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
    // Creates an empty file at once, which shows that the folder can be written to before any work
    // depends on it.
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ok_ = f != nullptr;
    if (!ok_) error_ = besides + ": cannot write beside it: " + Reason();
    if (f != nullptr) std::fclose(f);
}

ScratchFile::~ScratchFile() {
    // Removes only a file that the constructor managed to create.
    if (ok_) std::remove(path_.c_str());
}

// Gives a path an identity that does not depend on its spelling. An existing file is known by
// volume and index with an empty name, a missing one by the volume and index of its folder plus
// its own name. So "out/a" and "out/../out/a" are equal in both cases.
bool OutputSet::Identify(const std::string& path, Identity& id, std::string& error) {
    id = Identity{};
    switch (Look(path, id.volume, id.index)) {
        case Found::Regular:
            return true;
        case Found::Missing: {
            // Through "/." a folder that is a link counts as the folder it leads to.
            const std::string folder = FolderOf(path);
            // This first look catches a plain file used as a folder; a link passes on to the
            // second look, which overwrites the identity with that of the folder it leads to.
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

// Inputs have to be protected before the outputs are added, because Add compares only with those
// already listed. One that cannot be identified is left out without an error.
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
        // Compares identities rather than text, so a hard link to an input is refused as well.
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
    // The caller writes to partial, not to target. Creating it here reports an unwritable folder
    // early, and the entry is listed only once its file exists.
    partial = Unique(target, "partial");
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (f == nullptr) return (error = target + ": cannot write: " + Reason(), false);
    std::fclose(f);
    entries_.push_back({what, target, partial, id, false});
    return true;
}

void OutputSet::Drop(const std::string& partial) {
    for (Entry& e : entries_) {
        if (e.partial == partial && !e.committed) {
            std::remove(e.partial.c_str());
            // committed here means finished with: a dropped entry is passed over by later calls of
            // Commit and Discard.
            e.committed = true;
        }
    }
}

bool OutputSet::Commit(std::string& error) {
    for (Entry& e : entries_) {
        if (e.committed) continue;
        // Targets are replaced one after another. If the second of three fails, the first keeps
        // its new content, the second and third keep what they had, and Discard removes the
        // partial files left over.
        if (!Replace(e.partial, e.target)) {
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
        if (!e.committed) std::remove(e.partial.c_str());
        // Marking every entry makes a repeated call harmless, as no name is removed twice.
        e.committed = true;
    }
}

void CatchInterrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    // The braces zero sa_flags, so SA_RESTART is not set and a blocking call can return early with
    // EINTR after a signal.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

bool Interrupted() { return interrupted != 0; }

// Reads bytes unchanged in blocks of 64 KiB. An empty file succeeds with empty text; if opening
// fails, text keeps its old content, and if reading fails, it holds what arrived before the error.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = path + ": cannot read: " + Reason();
        return false;
    }
    text.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the flag decides which it was, and must
    // be read before fclose.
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
