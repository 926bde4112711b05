/*
 * Splits a scenario line into words that are views into that line, reads numbers out of such
 * words, and writes floats and doubles back as text. SplitWords counts columns in characters, so
 * that messages built from them point where an editor would. The number readers take a whole word
 * or refuse it: trailing characters are a failure. ParseSpeed and ParseDouble try the bit-pattern
 * form first and a decimal second, and FloatText and DoubleText produce just those two forms,
 * which is what makes the round trip exact. There is no shared state.
 */
#include "host/scenario/ScenarioText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace atshost {

// The carriage return is a blank because LineReader cuts lines only at the line feed; the end of a
// CRLF line would otherwise stick to its last word.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The words point into line, so they hold only as long as its text does. The vector is emptied
// first and can be reused from line to line.
void SplitWords(std::string_view line, std::vector<Word>& words) {
    words.clear();
    int column = 1;
    std::size_t i = 0;
    while (i < line.size()) {
        if (Blank(line[i])) {
            ++column;
            ++i;
            continue;
        }
        const std::size_t start = i;
        const int startColumn = column;
        for (; i < line.size() && !Blank(line[i]); ++i) {
            // Only a byte that starts a character moves the column: after a two-byte letter and
            // one blank, the next word begins at byte 3 but column 3, not 4.
            if (!Continuation(line[i])) ++column;
        }
        words.push_back({line.substr(start, i - start), startColumn});
    }
}

std::string Quote(std::string_view word) {
    std::string quoted = "'";
    std::size_t chars = 0;
    for (const char c : word) {
        // The count goes up only at the start of a character, so the cut never splits one, and a
        // word of exactly kMaxQuotedChars characters is shown whole without the dots.
        if (!Continuation(c) && chars++ == kMaxQuotedChars) {
            quoted += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes would disturb the message they stand in: byte 0x1B comes out as the four
        // characters \x1B, from its high half 1 and its low half B.
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            quoted += "\\x";
            quoted += kHex[u >> 4];
            quoted += kHex[u & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Only a is raised to capitals, so b has to be in capitals already: "tab" equals "TAB", but
// nothing equals "Tab".
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

std::string Listed(const std::vector<std::string_view>& items, const char* between,
                   const char* last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // With two items only last is used, with one neither is, and an empty list gives an empty
        // text.
        if (i > 0) text += i + 1 == items.size() ? last : between;
        text += items[i];
    }
    return text;
}

// Writes value only on success, so a caller's earlier value survives a bad word.
bool ParseInt(std::string_view word, std::int32_t& value) {
    bool negative = false;
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    bool hex = false;
    // A bare 0x is left to the decimal path, where it fails at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t magnitude = 0;
    // An unsigned target takes no sign of its own, so a second one, as in +-5, fails here; so does
    // a number beyond 64 bits.
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    constexpr std::uint64_t kMostNegative = 0x80000000ull;
    constexpr std::uint64_t kMostPositive = 0x7FFFFFFFull;
    constexpr std::uint64_t kAllBits = 0xFFFFFFFFull;
    if (negative) {
        if (magnitude > kMostNegative) return false;
        // Negated in 64 bits because 0x80000000 has no positive 32-bit counterpart; it becomes
        // -2147483648.
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
        return true;
    }
    // Decimal 4294967295 is refused while 0xFFFFFFFF passes and wraps to -1 below. A negative hex
    // number was held to the signed range above.
    if (magnitude > (hex ? kAllBits : kMostPositive)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return true;
}

namespace {

// 0x and exactly `digits` hex digits, as a bit pattern.
bool HexBits(std::string_view word, std::size_t digits, std::uint64_t& bits) {
    // The exact length keeps 0x1 from passing as a bit pattern; such a word then fails as a
    // decimal at its x.
    if (word.size() != 2 + digits || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) {
        return false;
    }
    const char* last = word.data() + word.size();
    auto [end, ec] = std::from_chars(word.data() + 2, last, bits, 16);
    return ec == std::errc() && end == last;
}

// nan, inf, -inf, or a decimal; T is float or double.
template <typename T>
SpeedRead ParseReal(std::string_view word, T& value) {
    if (word == "nan") return (value = std::numeric_limits<T>::quiet_NaN(), SpeedRead::Ok);
    if (word == "inf" || word == "+inf") {
        return (value = std::numeric_limits<T>::infinity(), SpeedRead::Ok);
    }
    if (word == "-inf") return (value = -std::numeric_limits<T>::infinity(), SpeedRead::Ok);
    std::string_view digits = word;
    // from_chars takes a leading minus but not a plus.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return SpeedRead::NotANumber;
    const char* last = digits.data() + digits.size();
    auto [end, ec] = std::from_chars(digits.data(), last, value, std::chars_format::general);
    // Tested before the error code, since an out-of-range number still reports where it ended:
    // 1e999x is no number rather than one too large.
    if (end != last) return SpeedRead::NotANumber;
    if (ec == std::errc()) return SpeedRead::Ok;
    if (ec != std::errc::result_out_of_range) return SpeedRead::NotANumber;
    // Out of range either way; strtod tells which (its result is 0 or tiny for an underflow, and
    // infinite or huge for an overflow, which a double may also be).
    const std::string copy(digits);
    const double wide = std::strtod(copy.c_str(), nullptr);
    if (std::fabs(wide) > 1.0) return SpeedRead::TooLarge;
    // from_chars leaves value alone when out of range, so the zero is set here and keeps its sign:
    // -1e-60 read as a float gives -0.
    value = copy[0] == '-' ? -T{0} : T{0};
    return SpeedRead::Ok;
}

template <typename T>
std::string RealText(T value) {
    if (!std::isfinite(value)) {
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        // Room for 0x, two digits a byte and the closing zero: 11 characters for a float, 19 for a
        // double.
        char text[2 + 2 * sizeof(T) + 1];
        std::snprintf(text, sizeof text, "0x%0*llX", static_cast<int>(2 * sizeof(T)),
                      static_cast<unsigned long long>(std::bit_cast<Bits>(value)));
        return text;
    }
    char text[64];
    // Without a precision, to_chars gives the shortest text for this very type: the float 0.1 is
    // written 0.1, where widening it to a double first would bring out many more digits.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

}  // namespace

// The hex form goes first, so 0x3F800000 is 1.0 by its bits, not a number of that size.
SpeedRead ParseSpeed(std::string_view word, float& value) {
    if (std::uint64_t bits = 0; HexBits(word, 2 * sizeof(float), bits)) {
        return (value = std::bit_cast<float>(static_cast<std::uint32_t>(bits)), SpeedRead::Ok);
    }
    return ParseReal(word, value);
}

SpeedRead ParseDouble(std::string_view word, double& value) {
    if (std::uint64_t bits = 0; HexBits(word, 2 * sizeof(double), bits)) {
        return (value = std::bit_cast<double>(bits), SpeedRead::Ok);
    }
    return ParseReal(word, value);
}

std::string FloatText(float value) { return RealText(value); }
std::string DoubleText(double value) { return RealText(value); }

}  // namespace atshost
