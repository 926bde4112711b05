#include "host/win32/WideText.h"

#include <windows.h>

namespace atshost {

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // With length -1 the count includes the terminating null, so "abc" gives n = 4 and three
    // characters; n is 0 on failure, which yields an empty string.
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out;
}

}  // namespace atshost
