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

// Writes a stream in large blocks on a thread of its own, in the order they are handed over, so
// that the system's copying of one block into the file overlaps the making of the next. The
// stream must be fresh (nothing written to it yet) and is the caller's to close after Finish.
// Where no thread can be started, each block is written as it is handed over.
class BlockWriter {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    explicit BlockWriter(std::FILE* out);
    ~BlockWriter();  // waits for the writes handed over, as Finish does
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // The block to fill: kBlockBytes of room.
    char* block() const { return block_; }
    // Hands the block's first used bytes over and returns the next block, once one is free.
    char* Hand(std::size_t used);
    // Whether a write failed; what is handed over after that is dropped.
    bool failed() const;
    // Hands the block's first used bytes over and waits until all is written; false with the
    // reason of the first write that failed.
    bool Finish(std::size_t used, std::string& reason);

  private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
    char* block_;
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
