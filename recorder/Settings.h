// AtsRecorder.txt: which plug-in the recorder passes the calls to, and where recordings go.
//
//     plugin = Halvern_ats.dll     ; the plug-in, relative to the recorder's folder
//     recordings = recordings      ; the folder for recordings (this is the default)
//
// Names are matched without regard to case; ';' and '#' start a comment line; a value may be
// quoted. A file of one line with no '=' names the plug-in, as ats.cfg does. Saved as UTF-8 (with
// or without a byte-order mark) or UTF-16 with one; the DLL also reads Shift_JIS (code page 932)
// where the bytes are no valid UTF-8. Portable, so that the tests run it natively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recorder/Text.h"

namespace atsrec {

// How the settings file's bytes were decoded.
enum class TextEncoding : std::uint8_t { kUtf8, kUtf16LittleEndian, kUtf16BigEndian, kOther };

// Decodes the file's bytes to UTF-16 by their byte-order mark, else as UTF-8; returns kOther,
// with nothing decoded, where they have no mark and are no valid UTF-8 (the caller may try a
// code page) or do not fit.
TextEncoding DecodeSettingsFile(const std::uint8_t* bytes, std::size_t n, char16_t* out,
                                std::size_t capacity, std::size_t& written);

struct Settings {
    const char16_t* plugin = nullptr;  // into the parsed text; null when no line names one
    std::size_t pluginLength = 0;
    int pluginLine = 0;
    const char16_t* recordings = nullptr;  // null: the default folder
    std::size_t recordingsLength = 0;
};

// Reads the settings from text; each line that is not understood is told in problems ("line 3:
// ..."), and the rest is still read.
void ParseSettings(const char16_t* text, std::size_t n, Settings& settings, TextBuilder& problems);

// Whether a path stands on its own (a drive, a UNC name, or a leading separator) rather than
// relative to a folder.
bool IsRooted(const char16_t* path, std::size_t n);

// folder (ending in a separator) joined with path, unless path is rooted; '/' becomes '\'.
void JoinPath(TextBuilder& out, const char16_t* folder, std::size_t folderLength,
              const char16_t* path, std::size_t n);

}  // namespace atsrec
