// Files opened, read and copied the same way on every system, by UTF-8 paths: streams, reads at
// offsets from several threads at once, whole-file reads and copies.
//
// On Windows a temporary file of this process (AtomicFile.h) cannot be opened again by its name:
// Windows refuses a file marked for deletion, and under Wine fopen's sharing clashes with the
// handle kept. These calls open it through the handle kept, also in a supervised child that was
// handed the handles (ChildTemporaries.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace atshost {

// Opens path as std::fopen does ("rb" or "wb"); a temporary file of this process (or one handed
// down by the supervising parent) is opened through its handle, from its start, and cut to nothing
// for "wb". Opens of one temporary file share its position: use them one after the other.
std::FILE* OpenStream(const std::string& path, const char* mode);

// An open file, closed when it goes out of scope.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenedFile = std::unique_ptr<std::FILE, FileCloser>;

// Moves f's position to at bytes from its start, past 2 GiB too; false if it cannot.
bool Seek(std::FILE* f, std::uint64_t at);

// The next line of f, without its line break, as std::getline reads it (for text without NUL
// bytes); false at the end.
bool ReadLine(std::FILE* f, std::string& line);

// What path names when it is no ordinary file to read: "a folder", "a device or a pipe"; "" for a
// regular file, and for a path that does not exist or cannot be examined (a read then says why).
std::string NotARegularFile(const std::string& path);

// The whole of the file path in text; false with the reason in error.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// Copies the file from into the file to (both opened with OpenStream); false with the reason.
bool CopyFileInto(const std::string& from, const std::string& to, std::string& error);

// A file read at the offsets asked for, by several threads at once: each read says where it
// reads, so that no read moves a position another relies on. A temporary file of this process
// (or one handed down) is read through its handle.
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
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // the file descriptor, or on Windows the HANDLE
    bool ok_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace atshost
