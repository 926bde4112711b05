#include "host/Files.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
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

bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    temporary_ = Unique(target_, "partial");
    file_ = std::fopen(temporary_.c_str(), "wb");
    if (file_ == nullptr) error_ = target_ + ": cannot write: " + Reason();
}

AtomicFile::~AtomicFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
        std::remove(temporary_.c_str());
    }
}

bool AtomicFile::Commit() {
    if (file_ == nullptr) return false;
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        error_ = target_ + ": cannot write: " + Reason();
        std::remove(temporary_.c_str());
        return false;
    }
    if (!Replace(temporary_, target_)) {
        error_ = target_ + ": cannot put the finished file in place";
        std::remove(temporary_.c_str());
        return false;
    }
    return true;
}

ScratchFile::ScratchFile(const std::string& besides) {
    path_ = Unique(besides, "scratch");
    file_ = std::fopen(path_.c_str(), "w+b");
    if (file_ == nullptr) error_ = besides + ": cannot write: " + Reason();
}

ScratchFile::~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::remove(path_.c_str());
}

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
