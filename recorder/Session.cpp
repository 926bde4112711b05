// A load of the recorder: the settings beside it, the plug-in they name, the recording this
// process writes, and what happened, told in plain words in AtsRecorder-log.txt beside the
// recorder and in the recording's session record.
//
// Index: texts · the clock's calibration · the host record · the log · SetUp.
#include "recorder/LoadSteps.h"
#include "recorder/Recorder.h"

namespace atsrec {

Recorder recorder;
char16_t selfPath[kPath], folder[kPath], settingsPath[kPath], pluginPath[kPath];
char16_t scratch[kPath];

namespace {

// ---- Texts --------------------------------------------------------------------------------------

constexpr std::size_t kMostTextBytes = 16 * 1024;  // of one text in a record, as UTF-8
constexpr std::size_t kMostResourceBytes = 64 * 1024;

char16_t logPath[kPath], recordingsPath[kPath], recordingPath[kPath], basePath[kPath];
char16_t hostPath[kPath];
char16_t messageText[kMessage], problemsText[kMessage];
std::uint8_t
    body[4 * (kMostTextBytes + sizeof(TextLength)) + sizeof(SessionFixed) + kMostResourceBytes];

// Appends a text to a record body: its UTF-8 length, then the bytes.
std::uint8_t* PutText(std::uint8_t* at, const char16_t* s) {
    const std::size_t n = ToUtf8(s, Length(s), at + sizeof(TextLength), kMostTextBytes);
    const auto bytes = static_cast<std::uint16_t>(n);
    __builtin_memcpy(at, &bytes, sizeof bytes);
    return at + sizeof(TextLength) + n;
}

// ---- The clock's calibration -----------------------------------------------------------------

// Two readings of the clock against the performance counter, about 2 ms apart, for
// the clock's rate; the wait is once per load.
void Calibrate(SessionFixed& fixed) {
    LARGE_INTEGER frequency, counter;
    if (QueryPerformanceFrequency(&frequency) == 0) return;
    fixed.counterFrequency = static_cast<std::uint64_t>(frequency.QuadPart);
    QueryPerformanceCounter(&counter);
    fixed.counter1 = static_cast<std::uint64_t>(counter.QuadPart);
    fixed.clock1 = Clock();
    // A 512th of a second: a shift, since a 32-bit build has no 64-bit division without the
    // runtime library.
    constexpr int kWaitShift = 9;
    const std::uint64_t until = fixed.counter1 + (fixed.counterFrequency >> kWaitShift);
    constexpr int kMostReadings = 1 << 24;  // a counter that never moves does not hang the load
    for (int i = 0; i < kMostReadings; ++i) {
        QueryPerformanceCounter(&counter);
        if (static_cast<std::uint64_t>(counter.QuadPart) >= until) break;
    }
    fixed.counter2 = static_cast<std::uint64_t>(counter.QuadPart);
    fixed.clock2 = Clock();
}

// ---- The host record -------------------------------------------------------------------------

std::uint32_t HostBody(std::uint8_t* at) {
    GetModuleFileNameW(nullptr, W(hostPath), static_cast<DWORD>(kPath));
    std::uint8_t* p = PutText(at, hostPath);
    std::uint32_t bytes = 0;
    const void* resource = nullptr;
    HMODULE exe = GetModuleHandleW(nullptr);
    constexpr WORD kVersionId = 1;
    constexpr WORD kVersionType = 16;  // RT_VERSION, whose macro is the narrow kind here
    HRSRC found = exe == nullptr ? nullptr
                                 : FindResourceW(exe, MAKEINTRESOURCEW(kVersionId),
                                                 MAKEINTRESOURCEW(kVersionType));
    if (found != nullptr) {
        HGLOBAL loaded = LoadResource(exe, found);
        resource = loaded == nullptr ? nullptr : LockResource(loaded);
        bytes = resource == nullptr ? 0 : SizeofResource(exe, found);
        if (bytes > kMostResourceBytes) bytes = 0;
    }
    __builtin_memcpy(p, &bytes, sizeof bytes);
    p += sizeof bytes;
    if (bytes != 0) __builtin_memcpy(p, resource, bytes);
    return static_cast<std::uint32_t>(p + bytes - at);
}

// ---- The log ---------------------------------------------------------------------------------

void AddTime(TextBuilder& t, const SYSTEMTIME& time) {
    t.Number(time.wYear, 4).Add(u'-').Number(time.wMonth, 2).Add(u'-').Number(time.wDay, 2);
    t.Add(u' ').Number(time.wHour, 2).Add(u':').Number(time.wMinute, 2).Add(u':');
    t.Number(time.wSecond, 2);
}

void WriteLog(const SYSTEMTIME& now, const SessionFixed& fixed, bool recording,
              const char16_t* message) {
    TextBuilder log(scratch, kPath);
    log.Add("AtsRecorder ")
        .Number(kRecorderVersion >> 16)
        .Add(u'.')
        .Number(kRecorderVersion & 0xFFFF);
    log.Add(kOurMachine == kMachineAmd64 ? " (64-bit)" : " (32-bit)").Add(", loaded on ");
    AddTime(log, now);
    log.Add(" by ").Add(hostPath).Add(", process ").Number(GetCurrentProcessId()).Add("\r\n");
    log.Add("Settings: ").Add(settingsPath).Add("\r\n");
    if (pluginPath[0] != 0) {
        log.Add("Plug-in: ").Add(pluginPath);
        if (fixed.pluginBytes != 0) {
            log.Add(", ").Number(fixed.pluginBytes).Add(" bytes, SHA-256 ");
            for (std::uint8_t b : fixed.pluginSha256) log.Hex(b, 2);
        }
        log.Add("\r\n");
    }
    log.Add("Recording: ").Add(recording ? recordingPath : u"none").Add("\r\n");
    log.Add(message).Add("\r\n");
    // UTF-8 with its mark, so that Notepad shows a Japanese path as it is.
    static std::uint8_t bytes[3 * kPath + 3];
    bytes[0] = 0xEF;
    bytes[1] = 0xBB;
    bytes[2] = 0xBF;
    const std::size_t n = 3 + ToUtf8(log.text(), log.size(), bytes + 3, sizeof bytes - 3);
    HANDLE file = CreateFileW(W(logPath), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;  // a folder the recorder may not write to
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(file);
}

// ---- SetUp -------------------------------------------------------------------------------------

void ProcessStart(std::uint64_t& start, SYSTEMTIME& local) {
    FILETIME created, exited, kernel, user, localTime;
    start = 0;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) != 0 &&
        FileTimeToLocalFileTime(&created, &localTime) != 0 &&
        FileTimeToSystemTime(&localTime, &local) != 0) {
        start = static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
        return;
    }
    GetLocalTime(&local);
}

// folder\<simulator>-<date>-<time>-<process>, from the process's start, so that a later load of
// the recorder in the same process finds the same recording.
void BaseName(const SYSTEMTIME& start) {
    TextBuilder b(basePath, kPath);
    b.Add(recordingsPath);
    if (b.size() != 0 && basePath[b.size() - 1] != u'\\' && basePath[b.size() - 1] != u'/') {
        b.Add(u'\\');
    }
    const std::size_t nameStart = FolderLength(hostPath);
    std::size_t nameEnd = Length(hostPath);
    for (std::size_t i = nameEnd; i > nameStart; --i) {
        if (hostPath[i - 1] == u'.') {
            nameEnd = i - 1;
            break;
        }
    }
    b.Add(hostPath + nameStart, nameEnd - nameStart).Add(u'-');
    b.Number(start.wYear, 4).Number(start.wMonth, 2).Number(start.wDay, 2).Add(u'-');
    b.Number(start.wHour, 2).Number(start.wMinute, 2).Number(start.wSecond, 2).Add(u'-');
    b.Number(GetCurrentProcessId());
}

}  // namespace

void SetUp() {
    recorder.setUp = true;
    recorder.writers = FastestElapseWriters();
    ResetSession(recorder.w);
    SessionFixed fixed{};
    Found found;
    TextBuilder message(messageText, kMessage);
    TextBuilder problems(problemsText, kMessage);

    GetModuleFileNameW(recorder.self, W(selfPath), static_cast<DWORD>(kPath));
    const std::size_t folderLength = FolderLength(selfPath);
    TextBuilder(folder, kPath).Add(selfPath, folderLength);
    TextBuilder(settingsPath, kPath).Add(folder).Add("AtsRecorder.txt");
    TextBuilder(logPath, kPath).Add(folder).Add("AtsRecorder-log.txt");
    const char16_t kDefaultRecordings[] = u"recordings";
    Settings settings;
    if (ReadSettings(found, settings, message, problems)) {
        TextBuilder plugin(pluginPath, kPath);
        JoinPath(plugin, folder, folderLength, settings.plugin, settings.pluginLength);
        MakeFull(pluginPath, kPath);
        LoadPlugin(found, fixed, message, problems);
    }
    TextBuilder recordings(recordingsPath, kPath);
    if (settings.recordings != nullptr) {
        JoinPath(recordings, folder, folderLength, settings.recordings, settings.recordingsLength);
    } else {
        JoinPath(recordings, folder, folderLength, kDefaultRecordings,
                 sizeof kDefaultRecordings / sizeof kDefaultRecordings[0] - 1);
    }
    MakeFull(recordingsPath, kPath);
    fixed.outcome = found.outcome;
    fixed.windowsError = found.windowsError;
    if (found.outcome != Outcome::kLoaded && found.outcome != Outcome::kNoVersionExport) {
        message.Add(
            ". The simulator is told version 0, so it does not use the plug-in, as it "
            "would not use one it cannot load");
    }
    Calibrate(fixed);

    // The recording.
    SYSTEMTIME start{};
    FileHeader header{};
    ProcessStart(header.processStart, start);
    SYSTEMTIME loadTime;
    GetLocalTime(&loadTime);
    __builtin_memcpy(fixed.localTime, &loadTime, sizeof fixed.localTime);
    header.formatVersion = kFormatVersion;
    header.headerBytes = sizeof(FileHeader);
    header.machine = kOurMachine;
    header.clockShift = kClockShift;
    header.recorderVersion = kRecorderVersion;
    header.processId = GetCurrentProcessId();
    const std::uint32_t hostBytes = HostBody(body);
    DWORD error = 0;
    if (CreateDirectoryW(W(recordingsPath), nullptr) == 0 &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = GetLastError();
    } else {
        BaseName(start);
        recorder.recording = OpenRecordingFile(recorder.out, W(basePath), header, body, hostBytes,
                                               error, W(recordingPath), kPath);
    }
    if (found.outcome == Outcome::kLoaded) {
        message.Add(recorder.recording ? " and recorded" : ", but not recorded");
    }
    if (!recorder.recording) {
        if (problems.size() != 0) problems.Add(u' ');
        problems.Add("Nothing is recorded: the recording cannot be made in ")
            .Add(recordingsPath)
            .Add(" (");
        AddError(problems, error);
        problems.Add(").");
    }
    message.Add(".");
    if (problems.size() != 0) message.Add(u' ').Add(problems.text());

    // The session record.
    std::uint8_t* p = body;
    __builtin_memcpy(p, &fixed, sizeof fixed);
    p += sizeof fixed;
    const char16_t* texts[kSessionTextCount] = {selfPath, settingsPath, pluginPath, messageText};
    for (const char16_t* text : texts) p = PutText(p, text);
    const auto bytes = static_cast<std::uint32_t>(p - body);
    if (recorder.recording && MakeRoom(recorder.out, sizeof(BlockRecord) + bytes + kMostHotBytes)) {
        recorder.out.cursor = WriteBlock(recorder.out.cursor, kTagSession, body, bytes);
    } else if (recorder.recording) {
        CloseRecordingFile(recorder.out);
        recorder.recording = false;
    }
    WriteLog(loadTime, fixed, recorder.recording, messageText);
}

void ShutDown(bool processEnding) {
    // A thread the system ended at the process's exit may have died holding the recorder; then
    // the recording is left as a crash leaves it, rather than waiting for ever.
    if (__atomic_exchange_n(&recorder.held, 1, __ATOMIC_ACQUIRE) != 0) {
        if (processEnding) return;
        Hold();
    }
    // Also a recording that stopped when the file could not grow: it is whole up to there.
    CloseRecordingFile(recorder.out);
    recorder.recording = false;
    if (!processEnding && recorder.plugin != nullptr) {
        FreeLibrary(recorder.plugin);
        recorder.plugin = nullptr;
    }
    LetGo();
}

}  // namespace atsrec
