// Shift_JIS text (Windows code page 932, as Japanese Windows and its simulators write it) turned
// into UTF-8, as atshost keeps all text. The system's own converter does it: iconv on POSIX,
// MultiByteToWideChar on Windows; CMake picks the body for the tree.
#pragma once

#include <string>
#include <string_view>

namespace atshost::train {

// The bytes as UTF-8 in to; false (to unspecified) if any byte sequence is not Shift_JIS.
bool ShiftJisToUtf8(std::string_view bytes, std::string& to);

}  // namespace atshost::train
