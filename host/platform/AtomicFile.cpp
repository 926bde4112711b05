// Atomic output files and scratch files, on every system: the temporary files themselves are the
// system's (FilesPosix.cpp, FilesWindows.cpp).
#include "host/platform/AtomicFile.h"

#include "host/platform/Files.h"
#include "host/platform/SystemFiles.h"

namespace atshost {

using system::LastError;

// The counter is shared by every tag and goes up on each call, so no name repeats within a
// process: for "out.csv", tag "partial" and process 42, the first call gives
// "out.csv.partial-42-1".
std::string system::TemporaryNameBeside(const std::string& besides, const char* tag) {
    static unsigned counter = 0;
    return besides + "." + tag + "-" + std::to_string(ProcessId()) + "-" +
           std::to_string(++counter);
}

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    // temporary_ stays empty on this path, which keeps Commit and the destructor from moving or
    // removing a file that its maker still owns.
    if (system::HoldsTemporary(target_)) {
        file_ = OpenStream(target_, "wb");
        if (file_ == nullptr) error_ = target_ + ": cannot write: " + LastError();
        return;
    }
    temporary_ = system::TemporaryNameBeside(target_, "partial");
    if (system::MakeTemporary(temporary_)) file_ = OpenStream(temporary_, "wb");
    if (file_ == nullptr) {
        // The reason is read before the removal below, which could replace it.
        error_ = target_ + ": cannot write: " + LastError();
        system::RemoveTemporary(temporary_);
    }
}

AtomicFile::~AtomicFile() {
    // Commit leaves file_ null whether it succeeds or fails, so nothing is closed or removed
    // twice.
    if (file_ == nullptr) return;
    std::fclose(file_);
    if (!temporary_.empty()) system::RemoveTemporary(temporary_);
}

bool AtomicFile::Commit() {
    if (file_ == nullptr) return false;
    // The error flag has to be read while the stream is open. Closing writes out what is still
    // buffered, so a full disk may show only there.
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        error_ = target_ + ": cannot write: " + LastError();
        if (!temporary_.empty()) system::RemoveTemporary(temporary_);
        return false;
    }
    // PutInPlace drops the temporary file itself when it fails.
    if (!temporary_.empty() && !system::PutInPlace(temporary_, target_)) {
        error_ = target_ + ": cannot put the finished file in place";
        return false;
    }
    return true;
}

ScratchFile::ScratchFile(const std::string& besides, const char* tag)
    : path_(system::TemporaryNameBeside(besides, tag)) {
    ok_ = system::MakeTemporary(path_);
    if (!ok_) error_ = besides + ": cannot write beside it: " + LastError();
}

ScratchFile::~ScratchFile() {
    if (ok_) system::RemoveTemporary(path_);
}

}  // namespace atshost
