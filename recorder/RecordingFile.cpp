// The recording on disk: a file mapped into memory a large view at a time, so that a record is
// a few stores and the system writes the pages out even when the process dies.
#include "recorder/RecordBytes.h"
#include "recorder/Recorder.h"
#include "recorder/Text.h"

namespace atsrec {

namespace {

// Views start on the system's allocation granularity, 64 KiB on every Windows for x86.
constexpr std::uint64_t kGranularity = 64 * 1024;
// The file grows by this much at a time: a few system calls every million frames or so, and
// little of a 32-bit host's address space.
#if defined(__x86_64__)
constexpr std::uint64_t kStep = 32ull << 20;
#else
constexpr std::uint64_t kStep = 8ull << 20;
#endif
// A recorder in another folder of this process may record under the same name; it gets -2 on.
constexpr int kMostNames = 9;

DWORD High(std::uint64_t v) { return static_cast<DWORD>(v >> 32); }
DWORD Low(std::uint64_t v) { return static_cast<DWORD>(v); }

void Unmap(RecordingFile& out) {
    if (out.view != nullptr) UnmapViewOfFile(out.view);
    if (out.mapping != nullptr) CloseHandle(out.mapping);
    out.view = out.cursor = out.limit = nullptr;
    out.mapping = nullptr;
}

// Extends the file to at least kStep past at and maps the view from the granule holding at.
bool MapAt(RecordingFile& out, std::uint64_t at, std::uint64_t atLeast) {
    Unmap(out);
    out.unmappedEnd = at;
    std::uint64_t size = at + (atLeast > kStep ? atLeast : kStep);
    size = (size + kGranularity - 1) & ~(kGranularity - 1);
    if (size < out.fileBytes) size = out.fileBytes;
    // The mapping's size extends the file, with zeros.
    HANDLE mapping =
        CreateFileMappingW(out.file, nullptr, PAGE_READWRITE, High(size), Low(size), nullptr);
    if (mapping == nullptr) return false;
    const std::uint64_t viewOffset = at & ~(kGranularity - 1);
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, High(viewOffset), Low(viewOffset),
                               static_cast<SIZE_T>(size - viewOffset));
    if (view == nullptr) {
        CloseHandle(mapping);
        return false;
    }
    out.mapping = mapping;
    out.view = static_cast<std::uint8_t*>(view);
    out.viewOffset = viewOffset;
    out.fileBytes = size;
    out.cursor = out.view + (at - viewOffset);
    out.limit = out.view + (size - viewOffset);
    return true;
}

bool WriteAt(HANDLE file, std::uint64_t at, const void* data, DWORD bytes) {
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(at);
    DWORD written = 0;
    return SetFilePointerEx(file, where, nullptr, FILE_BEGIN) != 0 &&
           WriteFile(file, data, bytes, &written, nullptr) != 0 && written == bytes;
}

// An earlier load's recording of this very process, closed: one to append to.
bool Continues(HANDLE file, const FileHeader& ours, std::uint64_t& end) {
    FileHeader old;
    DWORD got = 0;
    if (ReadFile(file, &old, sizeof old, &got, nullptr) == 0 || got != sizeof old) return false;
    if (__builtin_memcmp(old.magic, kMagic, sizeof kMagic) != 0 ||
        old.formatVersion != ours.formatVersion || old.headerBytes != ours.headerBytes ||
        old.machine != ours.machine || old.processId != ours.processId ||
        old.processStart != ours.processStart || old.processStart == 0 ||
        old.end < sizeof(FileHeader)) {
        return false;
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) == 0 || static_cast<std::uint64_t>(size.QuadPart) < old.end) {
        return false;
    }
    end = old.end;
    return true;
}

}  // namespace

bool OpenRecordingFile(RecordingFile& out, const wchar_t* basePath, const FileHeader& header,
                       const std::uint8_t* hostBody, std::uint32_t hostBytes, DWORD& error,
                       wchar_t* chosen, std::size_t chosenCapacity) {
    auto* name = reinterpret_cast<char16_t*>(chosen);
    TextBuilder path(name, chosenCapacity);
    error = 0;
    for (int n = 1; n <= kMostNames; ++n) {
        path.Clear();
        path.Add(reinterpret_cast<const char16_t*>(basePath));
        if (n > 1) path.Add(u'-').Number(static_cast<std::uint64_t>(n));
        path.Add(".atsrec");
        if (path.truncated()) {
            error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        HANDLE file = CreateFileW(chosen, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION) continue;
            return false;
        }
        const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        out.file = file;
        out.fileBytes = 0;
        std::uint64_t end = 0;
        if (existed) {
            if (!Continues(file, header, end)) {
                CloseHandle(file);
                out.file = INVALID_HANDLE_VALUE;
                continue;
            }
            // Recording again: the end counts from the close only.
            const std::uint64_t open = 0;
            out.fileBytes = end;
            if (!WriteAt(file, offsetof(FileHeader, end), &open, sizeof open) ||
                !MapAt(out, end, 0)) {
                error = GetLastError();
                CloseHandle(file);
                out.file = INVALID_HANDLE_VALUE;
                return false;
            }
            return true;
        }
        if (!MapAt(out, 0, sizeof(FileHeader) + sizeof(BlockRecord) + hostBytes)) {
            error = GetLastError();
            CloseHandle(file);
            out.file = INVALID_HANDLE_VALUE;
            return false;
        }
        // The host record first and the magic last, so that a file cut short by a crash here is
        // no recording at all rather than a damaged one.
        out.cursor = WriteBlock(out.view + sizeof(FileHeader), kTagHost, hostBody, hostBytes);
        __builtin_memcpy(out.view + sizeof kMagic,
                         reinterpret_cast<const std::uint8_t*>(&header) + sizeof kMagic,
                         sizeof(FileHeader) - sizeof kMagic);
        asm volatile("" ::: "memory");
        __builtin_memcpy(out.view, kMagic, sizeof kMagic);
        return true;
    }
    if (error == 0) error = ERROR_SHARING_VIOLATION;
    return false;
}

bool MakeRoom(RecordingFile& out, std::size_t bytes) {
    if (out.view == nullptr) return false;
    if (static_cast<std::size_t>(out.limit - out.cursor) >= bytes) return true;
    const std::uint64_t at = out.viewOffset + static_cast<std::uint64_t>(out.cursor - out.view);
    return MapAt(out, at, bytes);
}

void CloseRecordingFile(RecordingFile& out) {
    if (out.file == INVALID_HANDLE_VALUE) return;
    if (MakeRoom(out, sizeof(CloseRecord))) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        out.cursor = WriteClose(out.cursor, Clock(), static_cast<std::uint64_t>(counter.QuadPart));
    }
    const std::uint64_t end =
        out.view != nullptr ? out.viewOffset + static_cast<std::uint64_t>(out.cursor - out.view)
                            : out.unmappedEnd;
    Unmap(out);
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(end);
    // Cut to the records, then the end in the header: a recording whose header gives an end is
    // whole up to there. A file that never got its header is left as it is.
    if (end >= sizeof(FileHeader) && SetFilePointerEx(out.file, where, nullptr, FILE_BEGIN) != 0 &&
        SetEndOfFile(out.file) != 0) {
        WriteAt(out.file, offsetof(FileHeader, end), &end, sizeof end);
    }
    CloseHandle(out.file);
    out.file = INVALID_HANDLE_VALUE;
}

}  // namespace atsrec
