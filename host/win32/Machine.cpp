/*
 * Tells whether a plug-in DLL is built for this program's machine and, if not, writes out the
 * command that would run the other build with the same arguments. PluginMachineFits compares the
 * machine in the DLL's header with the one fixed at compile time, and on a mismatch asks
 * CommandAsTyped for the text. That function finds the program, shortens its path, adapts it to a
 * Linux shell under Wine, and quotes it. Nothing is started here.
 */
#include "host/win32/Machine.h"

#include <windows.h>

#include <cctype>

#include "host/platform/WideText.h"
#include "host/win32/OwnProgram.h"
#include "host/win32/PeFile.h"

namespace atshost {

namespace {

constexpr unsigned kMachineI386 = 0x14C;
constexpr unsigned kMachineX64 = 0x8664;
constexpr char kOtherProgramFolder[] = "x64";
constexpr char kWineScript[] = "tools\\wine.sh";

#if defined(__x86_64__)
constexpr unsigned kThisMachine = kMachineX64;
#else
constexpr unsigned kThisMachine = kMachineI386;
#endif

std::string Folder(const std::string& path) {
    // Without a separator the folder is empty, while FileName gives the whole path back.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char above 127
        // can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The 32-bit program's sibling lives in its x64 folder; the 64-bit program's one folder up.
std::string OtherProgram() {
    const std::string self = OwnProgramPath();
    const std::string folder = Folder(self);
    // From C:\app\atshost.exe this gives C:\app\x64\atshost.exe; the 64-bit branch removes two
    // levels and leads back.
    if (kThisMachine == kMachineI386)
        return folder + "\\" + kOtherProgramFolder + "\\" + FileName(self);
    return Folder(folder) + "\\" + FileName(self);
}

// Relative to the current folder where it lies below it, as a person would type it.
std::string AsTyped(const std::string& path) {
    wchar_t current[MAX_PATH * 4] = {};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, current);
    std::string base = Utf8(std::wstring(current, n));
    // With the separator, C:\app does not pass for the start of C:\apple\atshost.exe. A drive's
    // root already ends in one.
    if (!base.empty() && base.back() != '\\') base += '\\';
    if (!base.empty() && path.size() > base.size() && SameText(path.substr(0, base.size()), base)) {
        return path.substr(base.size());
    }
    return path;
}

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine, a path as the Linux shell names it: relative ones with forward slashes, absolute
// ones through Wine's own mapping of drives to folders.
std::string ForLinuxShell(const std::string& path) {
    std::string out = path;
    const bool absolute = path.size() > 2 && path[1] == ':';
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    // Exported by Wine's kernel32 only; when it is absent or returns null, the slashes are turned
    // instead.
    const auto unixName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (absolute && unixName != nullptr) {
        const std::wstring wide = Wide(path);
        char* name = !wide.empty() ? unixName(wide.c_str()) : nullptr;
        if (name != nullptr) {
            out = name;
            // Wine allocates the name on the process heap and leaves it to the caller, so it is
            // copied first and then freed.
            HeapFree(GetProcessHeap(), 0, name);
            return out;
        }
    }
    for (char& c : out) c = c == '\\' ? '/' : c;
    return out;
}

std::string Quoted(const std::string& arg) {
    // An empty argument gets quotes too, or it would vanish from the command and shift those after
    // it.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string CommandAsTyped(bool other, const std::vector<std::string>& args) {
    // Shortened before the Linux rewriting, since AsTyped compares paths in their Windows form.
    std::string program = AsTyped(other ? OtherProgram() : OwnProgramPath());
    std::string command;
    if (UnderWine()) {
        // Typed in a Linux shell, and from the project's folder started the way its scripts do.
        program = ForLinuxShell(program);
        // The script's path is relative, so the prefix appears only when the current folder holds
        // tools\wine.sh.
        if (GetFileAttributesA(kWineScript) != INVALID_FILE_ATTRIBUTES) command = "tools/wine.sh ";
    }
    command += Quoted(program);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    return command;
}

bool PluginMachineFits(const std::string& dllPath, int argc, char** argv, std::string& message) {
    PeFile pe;
    std::string error;
    // True here means only that there is no mismatch to report: an unreadable file, a program that
    // is no DLL or a third machine also passes, and message stays untouched.
    if (!ReadPeFile(dllPath, pe, error) || !pe.isDll) return true;
    if (pe.machine == kThisMachine) return true;
    if (pe.machine != kMachineI386 && pe.machine != kMachineX64) return true;

    std::vector<std::string> args;
    // Starts at 1, as argv[0] names this program and the command supplies the other one.
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    const std::string command = CommandAsTyped(true, args);
    const bool wants64 = pe.machine == kMachineX64;
    message = dllPath + " is a " + MachineName(pe.machine) + " plug-in; this atshost.exe loads " +
              MachineName(kThisMachine) + " plug-ins only. Use the " +
              (wants64 ? "64-bit" : "32-bit") + " atshost.exe:\n  " + command;
    return false;
}

}  // namespace atshost
