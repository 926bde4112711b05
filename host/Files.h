// Output files that are written whole or not at all: the content goes to a temporary file beside
// the target, which replaces the target only once it is complete and closed.
#pragma once

#include <cstdio>
#include <string>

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

// A scratch file for the program's own use, removed when it goes out of scope.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& besides);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    const std::string& error() const { return error_; }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Whether standard error is a terminal, where progress may be shown.
bool StderrIsTerminal();

}  // namespace atshost
