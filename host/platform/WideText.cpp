/*
 * Each conversion calls Windows twice: once without a buffer to learn the length, then again to
 * fill a string of that size.
 */
#include "host/platform/WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace atshost {

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // Passing -1 makes the count include the ending zero, so "ab" gives n = 3 and a string of 2; a
    // failed call's 0 gives an empty string.
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::vector<std::string> Utf8Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (wide == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    // The argument array belongs to the caller, and is freed only once its texts are copied.
    LocalFree(wide);
    return args;
}

}  // namespace atshost
