// JSON values as the page's data writes them, appended to text: strings safe inside a <script>
// element, integers, and floats as their shortest text.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace atshost::page {

// A string that may sit inside a <script> element: "<" is escaped so that no "</script>" ends
// it early, whatever a scenario names its slots.
inline void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

inline void AppendInt(std::string& out, std::int64_t v) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The shortest text that reads back as the same float, as the trace writes it; JSON has no
// non-finite numbers, so those are strings.
inline void AppendFloat(std::string& out, float v) {
    if (std::isnan(v)) {
        out += "\"nan\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
}

}  // namespace atshost::page
