// Sections: names and byte-order marks; decoders; the guess; lines and string helpers.
#include "host/train/Text.h"

#include <array>

#include "host/train/Encoding.h"

namespace atshost::train {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
// Splits the surrogate range: a high one, below this value, must be followed by a low one, from
// here to kSurrogateLast.
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;

// Writes one code point as UTF-8. A surrogate or a value past the last code point becomes U+FFFD,
// without any report, so the decoders must clear exact themselves.
void Append(char32_t c, std::string& out) {
    if (c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+3042 takes this branch and becomes E3 81 82: its top 4 bits, then 6, then 6.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// char may be signed, and a byte from 0x80 up would then compare as a negative number.
unsigned char Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The length of the valid UTF-8 sequence at i, and its code point; 0 if none starts there.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& c) {
    // The caller must keep i below s.size(). On a result of 0, c may hold a half-built value and
    // must not be used.
    const unsigned char b = Byte(s, i);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t n = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid. As i is below the size, the
    // subtraction cannot wrap.
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char t = Byte(s, i + k);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // The test against least refuses overlong forms: C0 80 would give 0, which fits in one byte.
    // Surrogates are not valid in UTF-8 either.
    if (c < least || c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) {
        return 0;
    }
    return n;
}

void DecodeUtf8(std::string_view s, DecodedText& d) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8Sequence(s, i, c);
        if (n == 0) {
            d.exact = false;
            Append(kReplacement, d.utf8);
            // Moves on by one byte, so that decoding picks up again at the next valid character.
            // E3 81 41 gives two replacements and then "A".
            ++i;
            continue;
        }
        d.utf8.append(s.substr(i, n));
        i += n;
    }
}

// Joins surrogate pairs and replaces whatever has no partner, clearing exact whenever something is
// replaced.
void DecodeUtf16(std::string_view s, bool bigEndian, DecodedText& d) {
    auto unit = [&](std::size_t i) -> char32_t {
        const char32_t a = Byte(s, i), b = Byte(s, i + 1);
        return bigEndian ? (a << 8) | b : (b << 8) | a;
    };
    std::size_t i = 0;
    for (; i + 1 < s.size(); i += 2) {
        const char32_t u = unit(i);
        // The second unit must lie wholly inside the text before it may be read, hence the test on
        // i + 3.
        if (u >= kSurrogateFirst && u < kLowSurrogateFirst && i + 3 < s.size()) {
            const char32_t low = unit(i + 2);
            if (low >= kLowSurrogateFirst && low <= kSurrogateLast) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
                Append(0x10000 + ((u - kSurrogateFirst) << 10) + (low - kLowSurrogateFirst),
                       d.utf8);
                // Together with the loop's own step this passes over both units of the pair.
                i += 2;
                continue;
            }
        }
        // A surrogate that gets here has no partner, and Append replaces it. The unit after it is
        // still read on its own.
        if (u >= kSurrogateFirst && u <= kSurrogateLast) d.exact = false;
        Append(u, d.utf8);
    }
    // An odd number of bytes leaves one that makes no unit.
    if (i < s.size()) {
        d.exact = false;
        Append(kReplacement, d.utf8);
    }
}

void DecodeUtf32(std::string_view s, bool bigEndian, DecodedText& d) {
    std::size_t i = 0;
    for (; i + 3 < s.size(); i += 4) {
        char32_t c = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Takes the most significant byte first in either order: for little-endian, k = 0
            // reads the last of the four.
            const char32_t b = Byte(s, i + (bigEndian ? k : 3 - k));
            c = (c << 8) | b;
        }
        if (c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) d.exact = false;
        Append(c, d.utf8);
    }
    // One to three bytes left over give a single replacement.
    if (i < s.size()) {
        d.exact = false;
        Append(kReplacement, d.utf8);
    }
}

// The length of the Shift_JIS character at i by its lead byte: 1, 2, or 0 for no lead byte.
std::size_t ShiftJisLength(std::string_view s, std::size_t i) {
    const unsigned char b = Byte(s, i);
    // ASCII and the half-width katakana, 0xA1 to 0xDF, take one byte. The trail byte of a longer
    // character is not examined here; the converter judges it.
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) return 1;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) return 2;
    return 0;
}

// Tries the whole text first. If that fails the output is unspecified, so it is cleared and built
// again character by character.
void DecodeShiftJis(std::string_view s, DecodedText& d) {
    if (ShiftJisToUtf8(s, d.utf8)) return;
    // Not valid as a whole: each character on its own, so that only the bad ones are replaced.
    d.utf8.clear();
    d.exact = false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = ShiftJisLength(s, i);
        std::string one;
        // The length is checked before the cut, because substr would quietly return a shorter
        // piece at the end of the text.
        if (n == 0 || s.size() - i < n || !ShiftJisToUtf8(s.substr(i, n), one)) {
            Append(kReplacement, d.utf8);
            // Passes over the lead byte alone, even for a two-byte character, so a line break
            // after a stray lead byte survives.
            ++i;
            continue;
        }
        d.utf8 += one;
        i += n;
    }
}

// Windows-1252's characters for 0x80 to 0x9F; the five it leaves undefined map to the C1 controls
// of the same number, as .NET's decoder does.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void DecodeSingleByte(std::string_view s, bool windows1252, DecodedText& d) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = Byte(s, i);
        // The two encodings differ from 0x80 to 0x9F and nowhere else. 0x80 is entry 0, the euro
        // sign, in Windows-1252; in ISO-8859-1 it stays U+0080.
        const bool high = windows1252 && b >= 0x80 && b < 0xA0;
        Append(high ? kWindows1252High[b - 0x80] : char32_t{b}, d.utf8);
    }
}

// The set that Trim and WithoutWhiteSpace share: ASCII white space, the no-break space and the
// ideographic space U+3000. Other Unicode spaces count as text.
bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x3000;
}

}  // namespace

// ---- Names and byte-order marks ----

const char* EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8:
            return "UTF-8";
        case TextEncoding::kUtf16Le:
            return "UTF-16LE";
        case TextEncoding::kUtf16Be:
            return "UTF-16BE";
        case TextEncoding::kUtf32Le:
            return "UTF-32LE";
        case TextEncoding::kUtf32Be:
            return "UTF-32BE";
        case TextEncoding::kShiftJis:
            return "Shift_JIS";
        case TextEncoding::kWindows1252:
            return "Windows-1252";
        case TextEncoding::kLatin1:
            return "ISO-8859-1";
    }
    return "?";
}

// On false neither output is written. The marks that contain zero bytes are given with their
// length, since a view made from the bare literal would end at the first zero.
bool FindByteOrderMark(std::string_view bytes, TextEncoding& encoding, std::size_t& length) {
    struct Mark {
        std::string_view bytes;
        TextEncoding encoding;
    };
    // UTF-32LE's mark begins with UTF-16LE's, so it is tried first.
    static constexpr Mark kMarks[] = {
        {{"\xFF\xFE\x00\x00", 4}, TextEncoding::kUtf32Le},
        {{"\x00\x00\xFE\xFF", 4}, TextEncoding::kUtf32Be},
        {"\xEF\xBB\xBF", TextEncoding::kUtf8},
        {"\xFF\xFE", TextEncoding::kUtf16Le},
        {"\xFE\xFF", TextEncoding::kUtf16Be},
    };
    for (const Mark& m : kMarks) {
        if (bytes.starts_with(m.bytes)) {
            encoding = m.encoding;
            length = m.bytes.size();
            return true;
        }
    }
    return false;
}

// ---- Decoders ----

DecodedText Decode(std::string_view bytes, TextEncoding encoding) {
    DecodedText d;
    d.encoding = encoding;
    TextEncoding marked;
    std::size_t markLength = 0;
    // A mark is removed if it belongs to the encoding asked for; one of another encoding stays and
    // is decoded as content.
    if (FindByteOrderMark(bytes, marked, markLength) && marked == encoding) {
        bytes.remove_prefix(markLength);
        d.byteOrderMark = true;
    }
    switch (encoding) {
        case TextEncoding::kUtf8:
            DecodeUtf8(bytes, d);
            break;
        case TextEncoding::kUtf16Le:
        case TextEncoding::kUtf16Be:
            DecodeUtf16(bytes, encoding == TextEncoding::kUtf16Be, d);
            break;
        case TextEncoding::kUtf32Le:
        case TextEncoding::kUtf32Be:
            DecodeUtf32(bytes, encoding == TextEncoding::kUtf32Be, d);
            break;
        case TextEncoding::kShiftJis:
            DecodeShiftJis(bytes, d);
            break;
        case TextEncoding::kWindows1252:
        case TextEncoding::kLatin1:
            DecodeSingleByte(bytes, encoding == TextEncoding::kWindows1252, d);
            break;
    }
    return d;
}

DecodedText DecodeHonouringBom(std::string_view bytes, TextEncoding otherwise) {
    TextEncoding marked;
    std::size_t length = 0;
    // marked has no value unless a mark was found, so it is read in that case alone. Decode finds
    // the mark again and removes it.
    return Decode(bytes, FindByteOrderMark(bytes, marked, length) ? marked : otherwise);
}

// ---- The guess ----

DecodedText DecodeAsWritten(std::string_view bytes) {
    // The candidates run from the strictest to the loosest, and the order matters: Windows-1252
    // accepts any bytes, so tried earlier it would hide the others.
    TextEncoding marked;
    std::size_t length = 0;
    if (FindByteOrderMark(bytes, marked, length)) return Decode(bytes, marked);
    // Plain ASCII and empty input end here, reported as UTF-8.
    if (IsValidUtf8(bytes)) return Decode(bytes, TextEncoding::kUtf8);
    std::string ignored;
    // This conversion serves as a test and its text is dropped; Decode converts again.
    if (ShiftJisToUtf8(bytes, ignored)) return Decode(bytes, TextEncoding::kShiftJis);
    return Decode(bytes, TextEncoding::kWindows1252);
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8Sequence(bytes, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// ---- Lines and string helpers ----

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a pair, which would otherwise count as another, empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty line, and an empty text gives no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Counts lead bytes and does not check the input, so it expects valid UTF-8. U+3042 counts 1 and
// U+1F600 counts 2.
std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = Byte(utf8, i);
        if ((b & 0xC0) == 0x80) continue;
        n += b >= 0xF0 ? 2 : 1;  // beyond the first plane: a surrogate pair
    }
    return n;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Changes A to Z alone and ignores the locale. Every byte of a longer UTF-8 character is
        // 0x80 or more, so such characters pass unchanged and the length stays the same.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // The size is tested first, because the subtraction would wrap for a suffix longer than the
    // text.
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Returns a view into the caller's text, which must outlive the result. Invalid UTF-8 at either
// end counts as text and stops the trimming there.
std::string_view Trim(std::string_view text) {
    // The white space beyond ASCII that Trim removes is two or three bytes of UTF-8.
    auto leading = [&](std::string_view s) -> std::size_t {
        char32_t c = 0;
        const std::size_t n = s.empty() ? 0 : Utf8Sequence(s, 0, c);
        return n != 0 && IsWhiteSpace(c) ? n : 0;
    };
    while (std::size_t n = leading(text)) text.remove_prefix(n);
    while (!text.empty()) {
        // Walks back over continuation bytes to the start of the last character: for U+3000, which
        // is E3 80 80, that is two steps.
        std::size_t start = text.size() - 1;
        while (start > 0 && (Byte(text, start) & 0xC0) == 0x80) --start;
        char32_t c = 0;
        // The sequence must reach exactly to the end; otherwise the last bytes are no whole
        // character and are left in place.
        if (Utf8Sequence(text, start, c) != text.size() - start || !IsWhiteSpace(c)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::string WithoutWhiteSpace(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = Utf8Sequence(text, i, c);
        if (n == 0) {
            // A byte that starts no valid sequence is copied as it is, so nothing but white space
            // is ever dropped.
            out += text[i++];
            continue;
        }
        if (!IsWhiteSpace(c)) out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// Takes white space around the number and one sign, but nothing between sign and digits: " -5 " is
// -5, "- 5" fails. On failure value keeps what it held.
bool ParseDotNetInt(std::string_view text, std::int64_t& value) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // beyond int's range
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Testing after each digit keeps v far below the 64-bit limit however long the text is.
        // Exactly 2147483648 passes here, because with a minus it is the smallest int.
        if (v > kLimit) return false;
    }
    if (negative) v = -v;
    // Without a minus that same number is one too large, so it is refused once the sign is known.
    if (v >= kLimit) return false;
    value = v;
    return true;
}

}  // namespace atshost::train
