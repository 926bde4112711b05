/*
 * Both functions copy the text byte by byte into a new string and change only the bytes that would
 * break the markup around them. Bytes from 0x80 up pass through as they are, so UTF-8 text keeps
 * its sequences. The control-byte test uses the unsigned value because a signed char would make
 * those bytes negative and so less than 0x20.
 */
#include "host/outputs/Markup.h"

#include <cstdio>

namespace atshost {

std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (u < 0x20 && c != '\t' && c != '\n') {
            out += '?';  // not allowed in XML 1.0 at all
        } else {
            out += c;
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace atshost
