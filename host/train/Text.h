// Text of train files as the simulators decode it: byte-order marks, UTF-8, UTF-16, UTF-32,
// Shift_JIS, Windows-1252 and Latin-1, all turned into UTF-8; the guess of the encoding a file
// was written in; lines and the string helpers the readers share (.NET's rules where the host is
// .NET code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost::train {

enum class TextEncoding : std::uint8_t {
    kUtf8,
    kUtf16Le,
    kUtf16Be,
    kUtf32Le,
    kUtf32Be,
    kShiftJis,
    kWindows1252,
    kLatin1,
};

// "UTF-8", "Shift_JIS", ...
const char* EncodingName(TextEncoding encoding);

struct DecodedText {
    std::string utf8;
    TextEncoding encoding = TextEncoding::kUtf8;
    bool byteOrderMark = false;
    bool exact = true;  // false: some bytes were not valid and became U+FFFD
};

// The encoding a byte-order mark at the start of bytes gives, and the mark's length; false if
// there is none.
bool FindByteOrderMark(std::string_view bytes, TextEncoding& encoding, std::size_t& length);

// The bytes read as encoding (a byte-order mark of that encoding is skipped); invalid sequences
// become U+FFFD.
DecodedText Decode(std::string_view bytes, TextEncoding encoding);

// As .NET's file readers do: a byte-order mark decides, otherwise the given encoding.
DecodedText DecodeHonouringBom(std::string_view bytes, TextEncoding otherwise);

// The encoding the file was most likely written in: its byte-order mark; else UTF-8 if the bytes
// are ASCII or valid UTF-8; else Shift_JIS if they are valid Shift_JIS; else Windows-1252.
DecodedText DecodeAsWritten(std::string_view bytes);

bool IsAscii(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// The text split at CR LF, CR and LF, as .NET's ReadAllLines does (no empty last line for a
// final line break).
std::vector<std::string> SplitLines(std::string_view text);

// The length .NET gives the UTF-8 text as a string: UTF-16 code units.
std::size_t Utf16Length(std::string_view utf8);

// ASCII letters lowered; other bytes as they are.
std::string LowerAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// Without the white space .NET's Trim removes at either end (ASCII white space, no-break and
// ideographic spaces).
std::string_view Trim(std::string_view text);

// The text with every white space character removed, as openBVE does to keys and numbers.
std::string WithoutWhiteSpace(std::string_view text);

// .NET's int.TryParse: optional white space and sign around decimal digits, within 32 bits.
bool ParseDotNetInt(std::string_view text, std::int64_t& value);

}  // namespace atshost::train
