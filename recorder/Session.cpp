// A load of the recorder: the settings beside it, the plug-in they name, the recording this
// process writes, and what happened, told in plain words in AtsRecorder-log.txt beside the
// recorder and in the recording's session record.
//
// Index: paths and texts · the settings file · the plug-in · the clock's calibration · the host
// record · the log · SetUp.
#include "recorder/Recorder.h"
#include "recorder/Settings.h"
#include "recorder/Sha256.h"
#include "recorder/Text.h"

namespace atsrec {

Recorder recorder;

namespace {

// ---- Paths and texts ------------------------------------------------------------------------

constexpr std::size_t kPath = 32768;    // the longest path Windows takes, in UTF-16 units
constexpr std::size_t kMessage = 8192;  // what a session tells, in UTF-16 units
constexpr std::size_t kMostSettingsBytes = 64 * 1024;
constexpr std::size_t kMostTextBytes = 16 * 1024;  // of one text in a record, as UTF-8
constexpr std::size_t kMostResourceBytes = 64 * 1024;

// Everything here is used with the recorder held, once per load: static, not on the host's
// stack, which may be small.
char16_t selfPath[kPath], folder[kPath], settingsPath[kPath], logPath[kPath];
char16_t pluginPath[kPath], recordingsPath[kPath], recordingPath[kPath], basePath[kPath];
char16_t hostPath[kPath], scratch[kPath];
char16_t messageText[kMessage], problemsText[kMessage];
std::uint8_t settingsBytes[kMostSettingsBytes];
char16_t settingsText[kMostSettingsBytes];
std::uint8_t
    body[4 * (kMostTextBytes + sizeof(TextLength)) + sizeof(SessionFixed) + kMostResourceBytes];

wchar_t* W(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }
const wchar_t* W(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// path made whole (".." and "." resolved) in place.
void MakeFull(char16_t* path, std::size_t capacity) {
    const DWORD n = GetFullPathNameW(W(path), static_cast<DWORD>(kPath), W(scratch), nullptr);
    if (n == 0 || n >= kPath || n >= capacity) return;
    for (DWORD i = 0; i <= n; ++i) path[i] = scratch[i];
}

// The folder part of a path, with its separator, or nothing.
std::size_t FolderLength(const char16_t* path) {
    std::size_t n = Length(path), folderEnd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (path[i] == u'\\' || path[i] == u'/') folderEnd = i + 1;
    }
    return folderEnd;
}

void Copy(char16_t* to, std::size_t capacity, const char16_t* from, std::size_t n) {
    TextBuilder b(to, capacity);
    b.Add(from, n);
}

// What a Windows error means for a vehicle author, where it is a common one.
const char* ErrorMeaning(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return "the file was not found";
        case ERROR_PATH_NOT_FOUND:
            return "the folder was not found";
        case ERROR_ACCESS_DENIED:
            return "access was denied";
        case ERROR_SHARING_VIOLATION:
            return "another program has the file open";
        case ERROR_DISK_FULL:
            return "the disk is full";
        case ERROR_MOD_NOT_FOUND:
            return "a DLL it needs was not found (Windows looks beside the simulator, in the "
                   "system folders and on the PATH, not beside the plug-in)";
        case ERROR_PROC_NOT_FOUND:
            return "a DLL it needs lacks a function it uses";
        case ERROR_BAD_EXE_FORMAT:
            return "it is no Windows DLL for this machine";
        case ERROR_DLL_INIT_FAILED:
            return "its DllMain refused to load";
        default:
            return nullptr;
    }
}

void AddError(TextBuilder& t, DWORD error) {
    t.Add("Windows error ").Number(error);
    if (const char* meaning = ErrorMeaning(error)) t.Add(": ").Add(meaning);
}

// Appends a text to a record body: its UTF-8 length, then the bytes.
std::uint8_t* PutText(std::uint8_t* at, const char16_t* s) {
    const std::size_t n = ToUtf8(s, Length(s), at + sizeof(TextLength), kMostTextBytes);
    const auto bytes = static_cast<std::uint16_t>(n);
    __builtin_memcpy(at, &bytes, sizeof bytes);
    return at + sizeof(TextLength) + n;
}

// ---- The settings file -------------------------------------------------------------------------

struct Found {
    Outcome outcome = Outcome::kLoaded;
    DWORD windowsError = 0;
    bool haveRecordings = false;
};

// Reads and decodes AtsRecorder.txt; false with the reason in message.
bool ReadSettings(Found& found, Settings& settings, TextBuilder& message, TextBuilder& problems) {
    HANDLE file = CreateFileW(W(settingsPath), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        found.windowsError = GetLastError();
        const bool missing = found.windowsError == ERROR_FILE_NOT_FOUND ||
                             found.windowsError == ERROR_PATH_NOT_FOUND;
        found.outcome = missing ? Outcome::kNoSettings : Outcome::kBadSettings;
        if (missing) {
            message.Add("There is no settings file ")
                .Add(settingsPath)
                .Add(
                    ". Put AtsRecorder.txt beside AtsRecorder.dll, with a line that names your "
                    "plug-in, such as: plugin = YourPlugin.dll");
        } else {
            message.Add("The settings file ").Add(settingsPath).Add(" cannot be read (");
            AddError(message, found.windowsError);
            message.Add(")");
        }
        return false;
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file, settingsBytes, sizeof settingsBytes, &got, nullptr);
    CloseHandle(file);
    if (read == 0) {
        found.outcome = Outcome::kBadSettings;
        found.windowsError = GetLastError();
        message.Add("The settings file ").Add(settingsPath).Add(" cannot be read (");
        AddError(message, found.windowsError);
        message.Add(")");
        return false;
    }
    if (got == sizeof settingsBytes) {
        found.outcome = Outcome::kBadSettings;
        message.Add("The settings file ")
            .Add(settingsPath)
            .Add(" is too long for a few lines of settings (64 KiB or more)");
        return false;
    }
    std::size_t units = 0;
    if (DecodeSettingsFile(settingsBytes, got, settingsText, kMostSettingsBytes, units) ==
        TextEncoding::kOther) {
        // Neither UTF-8 nor UTF-16: a Japanese Windows' own encoding, Shift_JIS, if it is that.
        constexpr UINT kShiftJis = 932;
        const int n = MultiByteToWideChar(
            kShiftJis, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(settingsBytes),
            static_cast<int>(got), W(settingsText), static_cast<int>(kMostSettingsBytes));
        if (n <= 0) {
            found.outcome = Outcome::kBadSettings;
            message.Add("The settings file ")
                .Add(settingsPath)
                .Add(" is no text the recorder reads: save it as UTF-8, UTF-16 or Shift_JIS");
            return false;
        }
        units = static_cast<std::size_t>(n);
    }
    ParseSettings(settingsText, units, settings, problems);
    if (settings.plugin == nullptr) {
        found.outcome = Outcome::kBadSettings;
        message.Add("The settings file ")
            .Add(settingsPath)
            .Add(" names no plug-in: add a line such as plugin = YourPlugin.dll");
        return false;
    }
    return true;
}

// ---- The plug-in -----------------------------------------------------------------------------

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kPeOffsetAt = 0x3C;
#if defined(__x86_64__)
constexpr std::uint16_t kOurMachine = kMachineAmd64;
#else
constexpr std::uint16_t kOurMachine = kMachineI386;
#endif

// The file's size and SHA-256, and its PE machine (0 when it is no PE file).
bool Identify(const char16_t* path, SessionFixed& fixed, std::uint16_t& machine) {
    machine = 0;
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool known = false;
    if (GetFileSizeEx(file, &size) != 0) {
        fixed.pluginBytes = static_cast<std::uint64_t>(size.QuadPart);
        HANDLE mapping = fixed.pluginBytes == 0
                             ? nullptr
                             : CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view =
            mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(view);
            const auto n = static_cast<std::size_t>(fixed.pluginBytes);
            Sha256(bytes, n, fixed.pluginSha256);
            known = true;
            std::uint16_t dos = 0;
            std::uint32_t pe = 0;
            if (n >= kPeOffsetAt + 4) {
                __builtin_memcpy(&dos, bytes, 2);
                __builtin_memcpy(&pe, bytes + kPeOffsetAt, 4);
            }
            std::uint32_t signature = 0;
            if (dos == kDosMagic && pe <= n - 6) {
                __builtin_memcpy(&signature, bytes + pe, 4);
                if (signature == kPeSignature) __builtin_memcpy(&machine, bytes + pe + 4, 2);
            }
            UnmapViewOfFile(view);
        }
        if (mapping != nullptr) CloseHandle(mapping);
        if (fixed.pluginBytes == 0) {
            Sha256(nullptr, 0, fixed.pluginSha256);
            known = true;
        }
    }
    CloseHandle(file);
    return known;
}

void LoadPlugin(Found& found, SessionFixed& fixed, TextBuilder& message, TextBuilder& problems) {
    if (GetFileAttributesW(W(pluginPath)) == INVALID_FILE_ATTRIBUTES) {
        found.outcome = Outcome::kPluginMissing;
        found.windowsError = GetLastError();
        message.Add("The plug-in ")
            .Add(pluginPath)
            .Add(", which ")
            .Add(settingsPath)
            .Add(" names, does not exist (");
        AddError(message, found.windowsError);
        message.Add(")");
        return;
    }
    std::uint16_t machine = 0;
    Identify(pluginPath, fixed, machine);
    if (machine != 0 && machine != kOurMachine &&
        (machine == kMachineI386 || machine == kMachineAmd64)) {
        found.outcome = Outcome::kPluginOtherMachine;
        message.Add("The plug-in ").Add(pluginPath);
        if (machine == kMachineAmd64) {
            message.Add(
                " is a 64-bit DLL: it goes behind the 64-bit recorder, x64\\AtsRecorder.dll");
        } else {
            message.Add(" is a 32-bit DLL: it goes behind the 32-bit recorder, AtsRecorder.dll");
        }
        return;
    }
    HMODULE plugin = LoadLibraryW(W(pluginPath));
    if (plugin == nullptr) {
        found.outcome = Outcome::kPluginNotLoadable;
        found.windowsError = GetLastError();
        message.Add("Windows would not load the plug-in ").Add(pluginPath).Add(" (");
        AddError(message, found.windowsError);
        message.Add(")");
        return;
    }
    recorder.plugin = plugin;
    TextBuilder missing(scratch, kPath);
    for (int i = 0; i < ats::kExportCount; ++i) {
        recorder.exports[i] =
            reinterpret_cast<const void*>(GetProcAddress(plugin, ats::kExportNames[i]));
        if (recorder.exports[i] != nullptr) {
            fixed.exports |= 1u << i;
        } else if (i != ats::kGetPluginVersion) {
            if (missing.size() != 0) missing.Add(", ");
            missing.Add(ats::kExportNames[i]);
        }
    }
    if (recorder.exports[ats::kGetPluginVersion] == nullptr) {
        found.outcome = Outcome::kNoVersionExport;
        message.Add("The plug-in ")
            .Add(pluginPath)
            .Add(
                " exports no GetPluginVersion: the simulator is told version 0, as it would be "
                "without the recorder, and refuses it");
    } else {
        message.Add("The calls are passed to the plug-in ").Add(pluginPath);
    }
    if (missing.size() != 0) {
        if (problems.size() != 0) problems.Add(u' ');
        problems.Add("The plug-in does not export ")
            .Add(missing.text())
            .Add("; the recorder records those calls and passes them on to nothing.");
    }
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
    Copy(folder, kPath, selfPath, folderLength);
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
    } else {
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
    if (recorder.recording) {
        CloseRecordingFile(recorder.out);
        recorder.recording = false;
    }
    if (!processEnding && recorder.plugin != nullptr) {
        FreeLibrary(recorder.plugin);
        recorder.plugin = nullptr;
    }
    LetGo();
}

}  // namespace atsrec
