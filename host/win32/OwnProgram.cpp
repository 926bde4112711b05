#include "host/win32/OwnProgram.h"

#include <windows.h>

#include "host/platform/WideText.h"

namespace atshost {

std::string OwnProgramPath() {
    // GetModuleFileNameW cuts a path that does not fit and says so only by filling the buffer.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) return Utf8(path.substr(0, n));
        path.resize(path.size() * 2);
    }
}

std::string CommandLineWord(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    // Backslashes are literal but before a quote, where each pair stands for one.
    std::string out = "\"";
    int slashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, '\\');
    return out + "\"";
}

}  // namespace atshost
