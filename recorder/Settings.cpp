/*
 * Turns the bytes of a settings file into UTF-16, picks the plug-in and recordings values out of
 * it line by line, and joins such a value to a folder. DecodeSettingsFile fills the caller's
 * buffer, ParseSettings walks that text, and JoinPath makes a path of a value. The values found
 * are pointers into the text, not copies and not zero-terminated, so the text must outlive the
 * Settings and each pointer is used with its length.
 */
#include "recorder/Settings.h"

namespace atsrec {

namespace {

constexpr std::uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// 0x3000 is the ideographic space of Japanese text; 0xFEFF is a byte-order mark that was decoded
// as a character.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0xFEFF || c == 0x3000; }

// Narrows the view without writing to the text. Text that is all blank ends with n at 0, and n is
// tested first so that no character of an empty view is read.
void Trim(const char16_t*& s, std::size_t& n) {
    while (n > 0 && IsSpace(s[0])) {
        ++s;
        --n;
    }
    while (n > 0 && IsSpace(s[n - 1])) --n;
}

void LineProblem(TextBuilder& problems, int line, const char* what, const char16_t* s,
                 std::size_t n) {
    if (problems.size() != 0) problems.Add(u' ');
    problems.Add("Line ").Number(static_cast<std::uint64_t>(line)).Add(": ").Add(what);
    if (s != nullptr) problems.Add(" '").Add(s, n).Add("'");
    problems.Add(".");
}

}  // namespace

TextEncoding DecodeSettingsFile(const std::uint8_t* bytes, std::size_t n, char16_t* out,
                                std::size_t capacity, std::size_t& written) {
    written = 0;
    // 0xFF ^ 0xFE is 0x01, so once the first byte is one of the two, the second must be the other.
    if (n >= 2 && (bytes[0] == 0xFF || bytes[0] == 0xFE) && (bytes[1] ^ bytes[0]) == 0x01) {
        const bool little = bytes[0] == 0xFF;
        // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
        const std::size_t units = (n - 2) / 2;
        if (units > capacity) return TextEncoding::kOther;
        for (std::size_t i = 0; i < units; ++i) {
            const std::uint8_t a = bytes[2 + 2 * i], b = bytes[3 + 2 * i];
            out[i] = static_cast<char16_t>(little ? a | b << 8 : b | a << 8);
        }
        written = units;
        return little ? TextEncoding::kUtf16LittleEndian : TextEncoding::kUtf16BigEndian;
    }
    std::size_t skip = 0;
    if (n >= 3 && bytes[0] == kUtf8Mark[0] && bytes[1] == kUtf8Mark[1] &&
        bytes[2] == kUtf8Mark[2]) {
        skip = 3;
    }
    if (FromUtf8(bytes + skip, n - skip, out, capacity, written)) return TextEncoding::kUtf8;
    // FromUtf8 may have counted characters ahead of the bad byte.
    written = 0;
    return TextEncoding::kOther;
}

void ParseSettings(const char16_t* text, std::size_t n, Settings& settings, TextBuilder& problems) {
    settings = Settings{};
    int line = 0;
    const char16_t* loose = nullptr;  // a line without '=', which names the plug-in if alone
    std::size_t looseLength = 0;
    int looseLine = 0, looseCount = 0;
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        while (end < n && text[end] != u'\n') ++end;
        ++line;
        const char16_t* s = text + start;
        std::size_t length = end - start;
        // Past the '\n'. A last line without one leaves start at n + 1, which still ends the loop.
        start = end + 1;
        if (length > 0 && s[length - 1] == u'\r') --length;
        Trim(s, length);
        // Skipped only after being counted, so that the numbers in problems match those of an
        // editor.
        if (length == 0 || s[0] == u';' || s[0] == u'#') continue;
        std::size_t equals = 0;
        while (equals < length && s[equals] != u'=') ++equals;
        if (equals == length) {
            // Only the first such line is kept; the count settles after the loop whether it may be
            // used.
            if (looseCount++ == 0) {
                loose = s;
                looseLength = length;
                looseLine = line;
            }
            continue;
        }
        // The first '=' divides the line, so a value may itself contain '='.
        const char16_t* key = s;
        std::size_t keyLength = equals;
        const char16_t* value = s + equals + 1;
        std::size_t valueLength = length - equals - 1;
        Trim(key, keyLength);
        Trim(value, valueLength);
        // Two characters at least, so that a lone quote is not taken for both ends. Blanks inside
        // the quotes stay, since trimming came before.
        if (valueLength >= 2 && value[0] == u'"' && value[valueLength - 1] == u'"') {
            ++value;
            valueLength -= 2;
        }
        if (EqualIgnoringAsciiCase(key, keyLength, "plugin")) {
            if (valueLength == 0) {
                LineProblem(problems, line, "plugin names no file", nullptr, 0);
            } else if (settings.plugin != nullptr) {
                LineProblem(problems, line, "a second plugin line, left unused:", value,
                            valueLength);
            } else {
                settings.plugin = value;
                settings.pluginLength = valueLength;
                settings.pluginLine = line;
            }
        } else if (EqualIgnoringAsciiCase(key, keyLength, "recordings")) {
            if (valueLength == 0) {
                LineProblem(problems, line, "recordings names no folder; the default is used",
                            nullptr, 0);
            } else {
                settings.recordings = value;
                settings.recordingsLength = valueLength;
            }
        } else {
            LineProblem(problems, line,
                        "unknown setting (AtsRecorder.txt knows plugin and recordings), left "
                        "unused:",
                        key, keyLength);
        }
    }
    if (looseCount == 0) return;
    // Decided after the whole text, because a plugin line may come below the loose one and then
    // takes precedence.
    if (settings.plugin == nullptr && looseCount == 1) {
        settings.plugin = loose;
        settings.pluginLength = looseLength;
        settings.pluginLine = looseLine;
        return;
    }
    LineProblem(problems, looseLine, "is not 'name = value', left unused:", loose, looseLength);
}

// A drive without a separator, such as "C:x.dll", counts as rooted too.
bool IsRooted(const char16_t* path, std::size_t n) {
    if (n >= 1 && (path[0] == u'\\' || path[0] == u'/')) return true;
    return n >= 2 && path[1] == u':';
}

void JoinPath(TextBuilder& out, const char16_t* folder, std::size_t folderLength,
              const char16_t* path, std::size_t n) {
    out.Clear();
    if (!IsRooted(path, n)) out.Add(folder, folderLength);
    // Only the path's separators are changed; the folder is copied as it stands.
    for (std::size_t i = 0; i < n; ++i) out.Add(path[i] == u'/' ? u'\\' : path[i]);
}

}  // namespace atsrec
