// What the platform's shared file code (AtomicFile.cpp, OutputSet.cpp, PartWriter.cpp) asks of
// the system, which FilesPosix.cpp and FilesWindows.cpp each do in their system's way. For
// host/platform/ alone: the rest of atshost uses the headers of each concern.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace atshost::system {

// The text of the last failure (errno; the Windows bodies set it from the system's error).
inline std::string LastError() { return std::strerror(errno); }

// This process's id, which tells its temporary files from those of processes beside it.
unsigned long ProcessId();

// ---- Temporary files (on Windows, ones that remove themselves: AtomicFile.h) ----

// A name for a new temporary file beside the file besides, unique in this process and among the
// processes beside it: "besides.tag-PROCESS-N". (Shared code, in AtomicFile.cpp.)
std::string TemporaryNameBeside(const std::string& besides, const char* tag);

// Creates the empty temporary file path; false with errno set.
bool MakeTemporary(const std::string& path);
// Removes the temporary file path (on Windows, once no other handle holds it).
void RemoveTemporary(const std::string& path);
// Puts the finished temporary file in place of target, or removes it.
bool PutInPlace(const std::string& temporary, const std::string& target);
// Whether path is a temporary file this process holds, made here or handed down by the parent
// (only on Windows, where such a file is opened through its handle).
bool HoldsTemporary(const std::string& path);

// ---- What a path names ----

enum class FileKind { Missing, Regular, Folder, Link, Other, Unknown };

struct FileOnVolume {
    FileKind kind = FileKind::Unknown;
    std::uint64_t volume = 0, index = 0;  // its identity, where it exists and could be examined
};

// What path names, without following a final symbolic link; Unknown with errno set when that
// cannot be told.
FileOnVolume Examine(const std::string& path);

// The folder path is in ("." for a bare name), as Examine takes it.
std::string FolderOf(const std::string& path);
// path's last name as the file system compares names (on Windows, without regard to case).
std::string ComparedName(const std::string& path);

// ---- Room for a long write ----

// Reserves room for bytes bytes from offset on in f's file without changing its size, so that the
// writes there need not find room for each block; false where the system cannot (Wine has no such
// call), which only makes the writes slower.
bool ReserveSpace(std::FILE* f, std::uint64_t offset, std::uint64_t bytes);
// Gives back the room reserved past end, where the writing ended.
bool GiveBackSpace(std::FILE* f, std::uint64_t end);

}  // namespace atshost::system
