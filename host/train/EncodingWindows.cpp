/*
 * Converts code page 932 to UTF-16 and then to UTF-8, calling MultiByteToWideChar once for the
 * length and again for the text.
 */
#include <windows.h>

#include "host/platform/WideText.h"
#include "host/train/Encoding.h"

namespace atshost::train {

namespace {

constexpr UINT kCodePage932 = 932;

}  // namespace

bool ShiftJisToUtf8(std::string_view bytes, std::string& to) {
    // MultiByteToWideChar treats a length of zero as an error, so empty input succeeds here.
    if (bytes.empty()) {
        to.clear();
        return true;
    }
    const int size = static_cast<int>(bytes.size());
    const int wide =
        MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    // With MB_ERR_INVALID_CHARS an invalid sequence gives 0 instead of a substitute character.
    if (wide <= 0) return false;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(),
                            wide) != wide) {
        return false;
    }
    to = Utf8(text);
    return true;
}

}  // namespace atshost::train
