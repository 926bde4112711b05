// UTF-8 text, as atshost keeps every path and message, turned into the UTF-16 that Windows' wide
// calls take, so that paths outside the system's code page reach the plug-in's host intact.
#pragma once

#include <string>

namespace atshost {

// The UTF-8 text as UTF-16; an empty string for text that is not valid UTF-8.
std::wstring Wide(const std::string& utf8);

}  // namespace atshost
