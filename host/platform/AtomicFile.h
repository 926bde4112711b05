// Output files that are written whole or not at all: the content goes to a temporary file beside
// the target, which replaces the target only once it is complete and closed. And scratch files, the
// temporary files a run writes and reads back.
//
// On Windows every temporary file (an output's, or a scratch file) removes itself: it is created
// with the delete disposition set, on a handle this process keeps until the file is put in place
// or dropped, and the system removes the file once the last handle to it closes, however the
// processes that hold it end (under Wine, a SIGTERM, SIGHUP or SIGKILL that ends the process before
// it can react). Such a file is opened through OpenStream (Files.h), which reuses the handle kept.
#pragma once

#include <cstdio>
#include <string>

namespace atshost {

class AtomicFile {
  public:
    // Opens a temporary file beside target; check ok() and error(). A target that is itself a
    // temporary file of this process (an output's, handed to this command) is written in place,
    // and put in place of its own target by whoever made it.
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
    std::string temporary_;  // empty when the target is written in place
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

}  // namespace atshost
