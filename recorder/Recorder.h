// The recorder's own state in the host process, and the steps every export takes: hold the
// recorder (one call's records at a time), write, let go, and only then call the plug-in, so that
// the plug-in's call never runs with the recorder held.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "abi/HostRecords.h"
#include "recorder/RecordingFormat.h"
#include "recorder/Writer.h"

namespace atsrec {

struct RecordingFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    std::uint8_t* view = nullptr;
    std::uint64_t viewOffset = 0;    // the file offset of view[0]
    std::uint64_t fileBytes = 0;     // as far as the file is extended
    std::uint8_t* cursor = nullptr;  // where the next record goes
    std::uint8_t* limit = nullptr;   // the end of the view
    // Where the records end while no view is mapped (the file could not grow).
    std::uint64_t unmappedEnd = 0;
};

struct Recorder {
    volatile long held;  // 1 while one thread writes records
    bool setUp;
    bool recording;  // the file is open and growing
    HMODULE self;
    HMODULE plugin;
    const void* exports[ats::kExportCount];
    ElapseWriters writers;
    RecordingFile out;
    WriterState w;
};

extern Recorder recorder;

// The clock of every call: the time-stamp counter, which user code reads without a system call.
inline std::uint64_t Clock() { return __builtin_ia32_rdtsc() >> kClockShift; }

inline void Hold() {
    while (__atomic_exchange_n(&recorder.held, 1, __ATOMIC_ACQUIRE) != 0) __builtin_ia32_pause();
}
inline void LetGo() { __atomic_store_n(&recorder.held, 0, __ATOMIC_RELEASE); }

// Loads the settings and the plug-in and opens the recording, once; with the recorder held.
void SetUp();

// Opens the recording basePath.atsrec (or basePath-2.atsrec and on, where another recorder in
// this process has that one open): appends to it where an earlier load of the recorder in this
// process left it closed, else starts it afresh with the header and the host record (hostBody).
// False with the Windows error in error; the path taken in chosen.
bool OpenRecordingFile(RecordingFile& out, const wchar_t* basePath, const FileHeader& header,
                       const std::uint8_t* hostBody, std::uint32_t hostBytes, DWORD& error,
                       wchar_t* chosen, std::size_t chosenCapacity);
// Makes room for `bytes` of records where the view has less left, by extending the file and
// moving the view along; false when it cannot.
bool MakeRoom(RecordingFile& out, std::size_t bytes);
// A close record where there is room, the header's end, the file cut to its records; also after
// the file could not grow.
void CloseRecordingFile(RecordingFile& out);

// Room for one call's records before each: false when the file cannot grow, and the recording
// stops there (the calls go on). With the recorder held.
inline bool Room() {
    if (!recorder.recording) return false;
    if (recorder.out.limit - recorder.out.cursor >= static_cast<std::ptrdiff_t>(kMostHotBytes))
        [[likely]] {
        return true;
    }
    if (MakeRoom(recorder.out, kMostHotBytes)) return true;
    recorder.recording = false;
    return false;
}

// Unloading: the recording closed, the plug-in freed unless the process is ending (when the
// system detaches its DLLs itself).
void ShutDown(bool processEnding);

}  // namespace atsrec
