// UTF-8 text, as atshost keeps every path and message, turned into the UTF-16 that Windows' wide
// calls take and back, so that paths outside the system's code page reach the plug-in's host
// intact.
#pragma once

#include <string>
#include <vector>

namespace atshost {

// The UTF-8 text as UTF-16; an empty string for text that is not valid UTF-8.
std::wstring Wide(const std::string& utf8);

// The UTF-16 text as UTF-8.
std::string Utf8(const std::wstring& wide);

// This program's command line as UTF-8 arguments, argv[0] first: the argv that main receives
// holds them in the system's code page, which cannot spell every file name.
std::vector<std::string> Utf8Arguments();

}  // namespace atshost
