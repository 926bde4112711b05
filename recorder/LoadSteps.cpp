// Index: paths and errors · the settings file · the plug-in.
#include "recorder/LoadSteps.h"

#include "recorder/Recorder.h"
#include "recorder/Sha256.h"

namespace atsrec {

namespace {

// Turns the settings file into a loaded plug-in, in two steps that the caller runs in order.
// ReadSettings takes the file at settingsPath through settingsBytes and settingsText into a
// Settings; LoadPlugin then works from pluginPath, which nothing here fills in, so it must be set
// between the two. Both steps report through found and message, and gather lesser complaints in
// problems. A step that succeeds leaves found.outcome as it came, so the caller's starting value
// stands. The buffers are static and scratch is shared, so two loads must not run at once.
constexpr std::size_t kMostSettingsBytes = 64 * 1024;
std::uint8_t settingsBytes[kMostSettingsBytes];
// As many units as the file has bytes is enough: UTF-8 and Shift_JIS take at least one byte for
// each UTF-16 unit, and UTF-16 takes two.
char16_t settingsText[kMostSettingsBytes];

}  // namespace

// ---- Paths and errors --------------------------------------------------------------------------

void MakeFull(char16_t* path, std::size_t capacity) {
    // The result goes to scratch first because path is also the input; whatever scratch held is
    // lost.
    const DWORD n = GetFullPathNameW(W(path), static_cast<DWORD>(kPath), W(scratch), nullptr);
    // On success n leaves out the terminator; when the buffer is too small it is the size needed,
    // and on failure 0. In these cases, or when n + 1 units would not fit in capacity, path stays
    // as it was.
    if (n == 0 || n >= kPath || n >= capacity) return;
    // Runs up to and including n, to copy the terminator too.
    for (DWORD i = 0; i <= n; ++i) path[i] = scratch[i];
}

std::size_t FolderLength(const char16_t* path) {
    // The result counts units up to and including the last separator of either kind: 5 for
    // C:\a/b.dll, 0 for a bare file name.
    std::size_t n = Length(path), folderEnd = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (path[i] == u'\\' || path[i] == u'/') folderEnd = i + 1;
    }
    return folderEnd;
}

namespace {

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
            // AddError then gives the number alone.
            return nullptr;
    }
}

}  // namespace

void AddError(TextBuilder& t, DWORD error) {
    // Error 2, for example, becomes "Windows error 2: the file was not found".
    t.Add("Windows error ").Number(error);
    if (const char* meaning = ErrorMeaning(error)) t.Add(": ").Add(meaning);
}

// ---- The settings file -------------------------------------------------------------------------

bool ReadSettings(Found& found, Settings& settings, TextBuilder& message, TextBuilder& problems) {
    // Sharing for writing lets the file be read while an editor still has it open.
    HANDLE file = CreateFileW(W(settingsPath), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        found.windowsError = GetLastError();
        // A missing file or folder gets its own outcome and a hint on how to write the file; other
        // errors are told with their Windows meaning.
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
    // A full buffer cannot be told from a longer file cut short, so 65535 bytes is the most that
    // is accepted. No Windows call failed here, so windowsError is left alone.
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
        // The flag makes the conversion fail on bytes that are not valid Shift_JIS instead of
        // replacing them. As the length is passed explicitly, n counts no terminator.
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
    // Runs before the check for a plug-in, so problems can hold complaints about lines even when
    // this returns false.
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
// Where the DOS header keeps the file offset of the PE signature, as 32 bits.
constexpr std::size_t kPeOffsetAt = 0x3C;
namespace {

// The file's size and SHA-256, and its PE machine (0 when it is no PE file).
bool Identify(const char16_t* path, SessionFixed& fixed, std::uint16_t& machine) {
    // Set first, so that every early way out reports no PE file.
    machine = 0;
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool known = false;
    if (GetFileSizeEx(file, &size) != 0) {
        fixed.pluginBytes = static_cast<std::uint64_t>(size.QuadPart);
        // Windows cannot map an empty file, so that case skips the mapping and gets its hash
        // further down.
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
            // In a file under 64 bytes dos stays 0, which also keeps n - 6 below from wrapping
            // round.
            if (n >= kPeOffsetAt + 4) {
                __builtin_memcpy(&dos, bytes, 2);
                __builtin_memcpy(&pe, bytes + kPeOffsetAt, 4);
            }
            std::uint32_t signature = 0;
            // Six bytes are read from pe on: the signature's four and the machine's two. With n =
            // 1000 the last pe allowed is 994, which reads bytes 994 to 999.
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

}  // namespace

void LoadPlugin(Found& found, SessionFixed& fixed, TextBuilder& message, TextBuilder& problems) {
    // Checked ahead of the load so that a wrong path gets its own outcome and names the settings
    // file it came from.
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
    // The result is not needed: a file that could not be read leaves machine at 0, and the load
    // below then gives the Windows error.
    Identify(pluginPath, fixed, machine);
    // Must come before LoadLibraryW, which would only say that the format is bad. A machine of 0
    // or one not listed here is left for Windows to judge.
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
    // Stored even if GetPluginVersion turns out to be missing: the plug-in stays loaded in that
    // case.
    recorder.plugin = plugin;
    // The list of names is built in scratch, so nothing that writes scratch, such as MakeFull, may
    // run until it has been copied into problems.
    TextBuilder missing(scratch, kPath);
    for (int i = 0; i < ats::kExportCount; ++i) {
        // A missing export is stored as null. Bit i of fixed.exports marks one found: indexes 0
        // and 3 alone give 0x9.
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
        // ReadSettings may already have put text in problems, so a space parts the two.
        if (problems.size() != 0) problems.Add(u' ');
        problems.Add("The plug-in does not export ")
            .Add(missing.text())
            .Add("; the recorder records those calls and passes them on to nothing.");
    }
}

}  // namespace atsrec
