#include "host/scenario/ScenarioText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace atshost {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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
            if (!Continuation(line[i])) ++column;
        }
        words.push_back({line.substr(start, i - start), startColumn});
    }
}

std::string Quote(std::string_view word) {
    std::string quoted = "'";
    std::size_t chars = 0;
    for (const char c : word) {
        if (!Continuation(c) && chars++ == kMaxQuotedChars) {
            quoted += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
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
        if (i > 0) text += i + 1 == items.size() ? last : between;
        text += items[i];
    }
    return text;
}

bool ParseInt(std::string_view word, std::int32_t& value) {
    bool negative = false;
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    bool hex = false;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t magnitude = 0;
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    constexpr std::uint64_t kMostNegative = 0x80000000ull;
    constexpr std::uint64_t kMostPositive = 0x7FFFFFFFull;
    constexpr std::uint64_t kAllBits = 0xFFFFFFFFull;
    if (negative) {
        if (magnitude > kMostNegative) return false;
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
        return true;
    }
    if (magnitude > (hex ? kAllBits : kMostPositive)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return true;
}

SpeedRead ParseSpeed(std::string_view word, float& value) {
    if (word == "nan") return (value = std::numeric_limits<float>::quiet_NaN(), SpeedRead::Ok);
    if (word == "inf" || word == "+inf") {
        return (value = std::numeric_limits<float>::infinity(), SpeedRead::Ok);
    }
    if (word == "-inf") return (value = -std::numeric_limits<float>::infinity(), SpeedRead::Ok);
    std::string_view digits = word;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return SpeedRead::NotANumber;
    const char* last = digits.data() + digits.size();
    auto [end, ec] = std::from_chars(digits.data(), last, value, std::chars_format::general);
    if (end != last) return SpeedRead::NotANumber;
    if (ec == std::errc()) return SpeedRead::Ok;
    if (ec != std::errc::result_out_of_range) return SpeedRead::NotANumber;
    // Out of range either way; strtod tells which (its result is 0 or tiny for an underflow).
    const std::string copy(digits);
    if (std::fabs(std::strtod(copy.c_str(), nullptr)) > 1.0) return SpeedRead::TooLarge;
    value = copy[0] == '-' ? -0.0f : 0.0f;
    return SpeedRead::Ok;
}

}  // namespace atshost
