// Output files that are written whole or not at all: the content goes to a temporary file beside
// the target, which replaces the target only once it is complete and closed. Also: the checks
// that keep a run's outputs from destroying anything, and the interrupt a long run polls.
//
// On Windows every temporary file (an output's, or a scratch file) removes itself: it is created
// with the delete disposition set, on a handle this process keeps until the file is put in place
// or dropped, and the system removes the file once the last handle to it closes, however the
// processes that hold it end (under Wine, a SIGTERM, SIGHUP or SIGKILL that ends the process before
// it can react). Such a file cannot be opened again by its name (Windows refuses a file marked for
// deletion, and under Wine fopen's sharing clashes with the handle kept), so it is opened through
// OpenStream, which reuses the handle kept, also in a supervised child that was handed the handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace atshost {

class AtomicFile {
  public:
    // Opens a temporary file beside target; check ok() and error().
    explicit AtomicFile(std::string target);
    ~AtomicFile();  // discards the temporary file unless Commit succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    const std::string& error() const { return error_; }

    // Closes the temporary file and puts it in place of the target.
    bool Commit();

  private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

// A scratch file beside another, created empty and removed when it goes out of scope; the
// program (or a child process it starts) writes and reads it by its path.
class ScratchFile {
  public:
    ScratchFile(const std::string& besides, const char* tag);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    bool ok_ = false;
    std::string error_;
};

// The outputs of one run, checked and created before its first call and put in place together
// at its end. Each must be a regular file or not exist yet, in a folder that exists and is
// writable, and must be neither a file the run reads nor another output: files are compared by
// their identity on the volume, not by their paths. Outputs not committed are removed.
class OutputSet {
  public:
    OutputSet() = default;
    ~OutputSet() { Discard(); }
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A file the run reads (the scenario), which no output may be.
    void Protect(const std::string& input);

    // Checks target and creates the empty temporary file to write in its place (its path in
    // partial); false with the reason in error.
    bool Add(const std::string& what, const std::string& target, std::string& partial,
             std::string& error);

    // Removes the temporary file of one output, which is then not written.
    void Drop(const std::string& partial);

    // Puts every temporary file in place of its target.
    bool Commit(std::string& error);
    // Removes the temporary files not yet committed.
    void Discard();

  private:
    struct Identity {
        std::uint64_t volume = 0, index = 0;  // of the file, or of its folder when missing
        std::string name;                     // the file's name when it does not exist yet
        bool operator==(const Identity&) const = default;
    };
    struct Input {
        Identity id;
        std::string path;
    };
    struct Entry {
        std::string what, target, partial;
        Identity id;
        bool committed = false;
    };
    static bool Identify(const std::string& path, Identity& id, std::string& error);

    std::vector<Input> inputs_;
    std::vector<Entry> entries_;
};

// Opens path as std::fopen does ("rb" or "wb"); on Windows the path is UTF-8, and a temporary file
// of this process (or one handed down by the supervising parent) is opened through its handle,
// from its start, and cut to nothing for "wb". Opens of one temporary file share its position:
// use them one after the other.
std::FILE* OpenStream(const std::string& path, const char* mode);

// A file read at the offsets asked for, by several threads at once: each read says where it
// reads, so that no read moves a position another relies on. On Windows the path is UTF-8, and a
// temporary file of this process (or one handed down) is read through its handle.
class FileAtOffsets {
  public:
    explicit FileAtOffsets(const std::string& path);
    ~FileAtOffsets();
    FileAtOffsets(const FileAtOffsets&) = delete;
    FileAtOffsets& operator=(const FileAtOffsets&) = delete;

    bool ok() const { return ok_; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads size bytes at offset into to; false if the file ends first or a read fails.
    bool ReadAt(std::uint64_t offset, void* to, std::size_t size) const;

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool ok_ = false;
    std::uint64_t size_ = 0;
};

// Writes a stream that is made in parts, several at once on threads of their own: each thread
// makes every n-th part into blocks of its own, and the calling thread writes the blocks in the
// order of the parts, so that the file is as if made in one pass while the system's copying of
// one block overlaps the making of the next parts. A thread whose blocks are all full waits until
// the writing reaches its part. Where no thread can be started, the calling thread makes and
// writes the parts in turn. The stream must be fresh and is the caller's to close.
class PartWriter {
    struct Shared;
    struct Maker;

  public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // Where one part is made: its text goes into blocks, which are handed over as they fill.
    class Blocks {
      public:
        // Where the next size bytes (at most kBlockBytes) go; then Wrote(their end).
        char* Room(std::size_t size) {
            if (static_cast<std::size_t>(start_ + kBlockBytes - at_) < size) Hand();
            return at_;
        }
        void Wrote(char* end) { at_ = end; }
        void Put(const char* text, std::size_t size);

      private:
        friend class PartWriter;
        explicit Blocks(Maker& maker);
        void Hand(bool last = false);

        Maker& maker_;
        char* start_;
        char* at_;
    };

    // Makes a part into blocks; false if it cannot be made, which ends the writing.
    using MakePart = std::function<bool(std::uint64_t part, Blocks& blocks)>;

    enum class Outcome { Written, WriteFailed, Unmade, Interrupted };

    // Writes parts parts, made by make, to out, on up to threads threads of their own (none: on
    // the calling thread alone); progress is told each part as its writing begins. A write that
    // fails, a part that cannot be made and Ctrl+C end the writing (with WriteFailed the reason is
    // the failed write's).
    static Outcome Write(std::FILE* out, std::uint64_t parts, const MakePart& make,
                         const std::function<void(std::uint64_t part)>& progress,
                         std::string& reason, int threads = Threads());

    // One fewer than the machine runs at once (the calling thread writes), from 1 to
    // kMostThreads: beyond that the writing, not the making, is what the parts wait for.
    static int Threads();
    static constexpr int kMostThreads = 4;
};

// An open file, closed when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenedFile = std::unique_ptr<std::FILE, FileCloser>;

// The next line of f, without its line break, as std::getline reads it (for text without NUL
// bytes); false at the end.
bool ReadLine(std::FILE* f, std::string& line);

// Copies the file from into the file to (both opened with OpenStream); false with the reason.
bool CopyFileInto(const std::string& from, const std::string& to, std::string& error);

#ifdef _WIN32
// Those of the temporary files of this process that named lists (a child's arguments), as text to
// hand to the child, which inherits their handles; the child registers them with
// AdoptTemporaries so that its OpenStream finds them.
std::string TemporariesForChild(const std::vector<std::string>& named);
void AdoptTemporaries(const std::string& handedDown);
#endif

// Ctrl+C, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and closing the console) from now
// on only set a flag, which long work polls so that it can stop and clean up.
void CatchInterrupts();
bool Interrupted();

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Whether standard error is a terminal, where progress may be shown.
bool StderrIsTerminal();

}  // namespace atshost
