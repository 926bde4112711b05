// The checks of the file itself, which the supervisor runs on the bytes on disk: no code of the
// plug-in runs for them.
#include <windows.h>

#include <cstdio>

#include "host/platform/WideText.h"
#include "host/commands/validate/Checks.h"

namespace atshost::validate {

namespace {

// The machine of the plug-ins this program loads, as the PE header names it.
#if defined(__x86_64__)
constexpr unsigned kThisMachine = 0x8664;
#else
// Every build that is not x86-64 takes this value, so a build for a further processor needs a
// branch of its own.
constexpr unsigned kThisMachine = 0x14C;
#endif

// Expects a name already in lower case, since both the list and the prefix are compared exactly;
// CheckImports passes each name through Lower first.
bool IsSystemDll(const std::string& lower) {
    static const char* const known[] = {
        "kernel32.dll", "user32.dll", "gdi32.dll",   "advapi32.dll", "shell32.dll",  "ole32.dll",
        "oleaut32.dll", "winmm.dll",  "msvcrt.dll",  "ntdll.dll",    "comctl32.dll", "comdlg32.dll",
        "version.dll",  "ws2_32.dll", "shlwapi.dll", "imm32.dll"};
    for (const char* k : known) {
        if (lower == k) return true;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // it accepts the whole family of API set names without listing them.
    return lower.rfind("api-ms-win-", 0) == 0;
}

// Changes only the ASCII letters, whatever the locale, and leaves all other bytes as they are.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The version API, found when it is needed: the child process that loads the plug-in must not
// import version.dll, which a plug-in may be named.
struct VersionApi {
    using SizeCall = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoCall = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryCall = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    SizeCall size = nullptr;
    InfoCall info = nullptr;
    QueryCall query = nullptr;
    // If the DLL or one of its functions is not found, the pointer stays null, so a caller must
    // test all three before using any. The DLL is not freed, because the pointers lead into it.
    VersionApi() {
        HMODULE dll = LoadLibraryW(L"version.dll");
        if (dll == nullptr) return;
        size = reinterpret_cast<SizeCall>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoSizeW")));
        info = reinterpret_cast<InfoCall>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetFileVersionInfoW")));
        query = reinterpret_cast<QueryCall>(
            reinterpret_cast<void*>(GetProcAddress(dll, "VerQueryValueW")));
    }
};

}  // namespace

// Reports at most one problem, the most basic first: damage, then not being a DLL, then the wrong
// machine.
void CheckPeFile(Context& c) {
    const std::string what = MachineName(c.pe.machine) + (c.pe.isDll ? " DLL" : " file");
    const std::string wrongMachine =
        what + ": this atshost.exe loads only " + MachineName(kThisMachine) + " plug-ins";
    if (!c.pe.damage.empty()) {
        c.Problem("", {"", {{"damage", c.pe.damage}}});
        c.Conclude("", what + ", damaged: " + c.pe.damage);
        return;
    }
    if (!c.pe.isDll) {
        c.Problem(what + ", not a DLL: the simulator loads plug-ins as DLLs");
    } else if (c.pe.machine != kThisMachine) {
        c.Problem(
            wrongMachine,
            {"", {{"seen", MachineName(c.pe.machine)}, {"expected", MachineName(kThisMachine)}}});
    }
    // The failure text is picked by the same order as the branches above, so a file that is
    // neither a DLL nor for this machine is described as not a DLL.
    c.Conclude(what, c.pe.isDll ? wrongMachine
                                : what + ", not a DLL: the simulator loads plug-ins as DLLs");
}

void CheckImports(Context& c) {
    std::string list;
    for (const std::string& dll : c.pe.imports) {
        list += (list.empty() ? "" : ", ") + dll;
        const std::string l = Lower(dll);
        if (IsSystemDll(l)) continue;
        // The debug builds of these runtimes end in "d" just before ".dll", the fifth character
        // from the end: in "msvcp140d.dll", 13 characters long, that is index 8. ucrtbased.dll has
        // none of the three prefixes and is compared whole.
        const bool debug =
            l == "ucrtbased.dll" || ((l.rfind("msvcp", 0) == 0 || l.rfind("msvcr", 0) == 0 ||
                                      l.rfind("vcruntime", 0) == 0) &&
                                     l.size() > 5 && l[l.size() - 5] == 'd');
        c.Warning(dll + (debug ? ": a debug runtime that players do not have"
                               : ": a player's machine may not have it; link it statically or "
                                 "ship it beside the plug-in"),
                  {"", {{"dll", dll}}});
    }
    c.Conclude(list.empty() ? "imports nothing" : "only system DLLs: " + list, "",
               "needs DLLs beyond Windows' own: " + list);
}

void CheckVersionResource(Context& c) {
    // Static, so that the DLL is looked up once, on the first run of this check.
    static const VersionApi api;
    if (api.size == nullptr || api.info == nullptr || api.query == nullptr) {
        c.Skip("could not run: Windows' version API is not available");
        return;
    }
    const std::wstring path =
        Wide(c.options.loadFrom.empty() ? c.options.path : c.options.loadFrom);
    DWORD handle = 0;
    const DWORD size = api.size(path.c_str(), &handle);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // Each step needs the one before, and || stops at the first that fails: a size of 0 means
    // there is nothing to read into block. On success, fixed points into block, which must outlive
    // it.
    if (size == 0 || !api.info(path.c_str(), 0, size, block.data()) ||
        !api.query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr) {
        c.Warning("");
        c.Conclude("", "", "none: Windows shows no version or description for the file");
        return;
    }
    char version[64];
    // Each 32-bit half holds two 16-bit numbers, the higher first: 0x00010002 in dwFileVersionMS
    // prints as "1.2".
    std::snprintf(version, sizeof version, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                  fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                  fixed->dwFileVersionLS & 0xFFFF);
    std::string text = std::string("file version ") + version;
    WORD* translation = nullptr;
    // A translation is a pair of WORDs, language and code page, hence the 4 bytes; only the first
    // pair is used. Without one, the file version alone is reported.
    if (api.query(block.data(), L"\\VarFileInfo\\Translation",
                  reinterpret_cast<void**>(&translation), &length) &&
        length >= 4) {
        wchar_t key[128];
        for (const wchar_t* item : {L"ProductName", L"FileDescription"}) {
            // The strings are filed under the pair in hexadecimal: 0x0409 and 0x04B0 give
            // \StringFileInfo\040904b0\ProductName.
            std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0],
                          translation[1], item);
            void* value = nullptr;
            UINT n = 0;
            // A string the file does not have is left out of the text and is no finding.
            if (api.query(block.data(), key, &value, &n) && value != nullptr) {
                char utf8[512] = {};
                // The last byte is kept from the conversion, so the zeroed buffer stays terminated
                // even if the text does not fit.
                WideCharToMultiByte(CP_UTF8, 0, static_cast<wchar_t*>(value), -1, utf8,
                                    sizeof utf8 - 1, nullptr, nullptr);
                text += std::string(item == std::wstring(L"ProductName") ? ", product \""
                                                                         : ", description \"") +
                        utf8 + "\"";
            }
        }
    }
    c.Conclude(text, "");
}

}  // namespace atshost::validate
