/*
 * Builds zero-terminated UTF-16 text in buffers the caller owns, and converts between UTF-16 and
 * UTF-8 without allocating. The appends all come down to the Add of one character, which alone
 * guards the capacity, and they return the builder so that calls chain. The two conversions treat
 * bad input differently: ToUtf8 puts a replacement character and goes on, while FromUtf8 refuses
 * the input, which lets a caller try another encoding.
 */
#include "recorder/Text.h"

namespace atsrec {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
// Each range ends before the next constant: high halves are 0xD800 to 0xDBFF, low halves 0xDC00 to
// 0xDFFF.
constexpr char32_t kHighSurrogates = 0xD800, kLowSurrogates = 0xDC00, kSurrogatesEnd = 0xE000;
constexpr char32_t kFirstSupplementary = 0x10000, kLastCodePoint = 0x10FFFF;

}  // namespace

void TextBuilder::Clear() {
    size_ = 0;
    truncated_ = false;
    // A buffer of no capacity has no room even for the terminator.
    if (capacity_ > 0) text_[0] = 0;
}

// Only shortens; a size at or past the present one changes nothing, which also keeps the
// terminator inside the buffer. The truncated mark stays as it was.
void TextBuilder::Cut(std::size_t size) {
    if (size >= size_) return;
    size_ = size;
    text_[size_] = 0;
}

TextBuilder& TextBuilder::Add(char16_t c) {
    // Room for the character and the terminator after it: a capacity of 8 holds 7 characters. What
    // does not fit is dropped and marked, and the text stays terminated.
    if (size_ + 1 < capacity_) {
        text_[size_++] = c;
        text_[size_] = 0;
    } else {
        truncated_ = true;
    }
    return *this;
}

TextBuilder& TextBuilder::Add(const char16_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Add(s[i]);
    return *this;
}

TextBuilder& TextBuilder::Add(const char16_t* s) { return Add(s, Length(s)); }

// Each byte goes through unsigned char, so that one above 0x7F is not sign-extended where char is
// signed.
TextBuilder& TextBuilder::Add(const char* ascii) {
    while (*ascii != 0) Add(static_cast<char16_t>(static_cast<unsigned char>(*ascii++)));
    return *this;
}

TextBuilder& TextBuilder::Number(std::uint64_t value, int minimumDigits) {
    // Digits by repeated subtraction of powers of ten: a 32-bit build has no 64-bit division
    // without the runtime library.
    static constexpr std::uint64_t kPowers[] = {10000000000000000000ull,
                                                1000000000000000000ull,
                                                100000000000000000ull,
                                                10000000000000000ull,
                                                1000000000000000ull,
                                                100000000000000ull,
                                                10000000000000ull,
                                                1000000000000ull,
                                                100000000000ull,
                                                10000000000ull,
                                                1000000000ull,
                                                100000000ull,
                                                10000000ull,
                                                1000000ull,
                                                100000ull,
                                                10000ull,
                                                1000ull,
                                                100ull,
                                                10ull,
                                                1ull};
    constexpr int kDigits = sizeof kPowers / sizeof kPowers[0];
    bool started = false;
    for (int i = 0; i < kDigits; ++i) {
        int digit = 0;
        // What is left is below ten times this power, so at most nine rounds run.
        while (value >= kPowers[i]) {
            value -= kPowers[i];
            ++digit;
        }
        // Leading zeros are left out until the places remaining come down to minimumDigits. For 7
        // with a minimum of 2, the tens place is written as '0' and then the '7', giving "07".
        started = started || digit != 0 || kDigits - i <= minimumDigits;
        if (started) Add(static_cast<char16_t>(u'0' + digit));
    }
    return *this;
}

// Writes exactly the given number of digits, highest first: 5 in 2 digits is "05", and bits above
// those digits are left out. More than 16 digits would shift past the width of the value.
TextBuilder& TextBuilder::Hex(std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        const unsigned nibble = static_cast<unsigned>(value >> (4 * i)) & 0xF;
        Add(static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'a' + nibble - 10));
    }
    return *this;
}

std::size_t Length(const char16_t* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

bool EqualIgnoringAsciiCase(const char16_t* s, std::size_t n, const char* ascii) {
    for (std::size_t i = 0; i < n; ++i) {
        // Stops at the end of the shorter ascii text, before anything past its terminator is read.
        if (ascii[i] == 0) return false;
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        char a = ascii[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (c != static_cast<char16_t>(a)) return false;
    }
    // Refuses a mere beginning: "plug" against "plugin" matches for four characters, but ascii[4]
    // is 'i'.
    return ascii[n] == 0;
}

// Returns the bytes written and adds no terminator.
std::size_t ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* out, std::size_t capacity) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= kHighSurrogates && c < kLowSurrogates && i + 1 < n && s[i + 1] >= kLowSurrogates &&
            s[i + 1] < kSurrogatesEnd) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = kFirstSupplementary + ((c - kHighSurrogates) << 10) + (s[i + 1] - kLowSurrogates);
            ++i;
        } else if (c >= kHighSurrogates && c < kSurrogatesEnd) {
            // A half without its partner has no valid UTF-8 form.
            c = kReplacement;
        }
        std::uint8_t bytes[4];
        std::size_t count;
        if (c < 0x80) {
            bytes[0] = static_cast<std::uint8_t>(c);
            count = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<std::uint8_t>(0xC0 | c >> 6);
            bytes[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            count = 2;
        } else if (c < kFirstSupplementary) {
            // For example 0x3042 becomes E3 81 82.
            bytes[0] = static_cast<std::uint8_t>(0xE0 | c >> 12);
            bytes[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<std::uint8_t>(0xF0 | c >> 18);
            bytes[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
            count = 4;
        }
        // Stops before a character that does not fit whole, so the output never ends in the middle
        // of a sequence.
        if (capacity - used < count) break;
        for (std::size_t b = 0; b < count; ++b) out[used++] = bytes[b];
    }
    return used;
}

// On false, out and written may still hold the characters before the failure, so the caller must
// discard them.
bool FromUtf8(const std::uint8_t* in, std::size_t n, char16_t* out, std::size_t capacity,
              std::size_t& written) {
    written = 0;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t lead = in[i];
        char32_t c;
        std::size_t more;
        char32_t least;  // the smallest code point this length may carry (no overlong forms)
        if (lead < 0x80) {
            c = lead;
            more = 0;
            least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F;
            more = 1;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F;
            more = 2;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07;
            more = 3;
            least = kFirstSupplementary;
        } else {
            // A continuation byte with no lead before it, or a lead of 0xF8 and above.
            return false;
        }
        // The sequence is cut off by the end of the input; this must be tested before the bytes
        // that follow are read.
        if (n - i - 1 < more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            if ((in[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (in[i + k] & 0x3F);
        }
        // C0 80, for example, decodes to 0, below the least of 0x80 for two bytes, and is refused
        // as overlong.
        if (c < least || c > kLastCodePoint || (c >= kHighSurrogates && c < kSurrogatesEnd)) {
            return false;
        }
        i += more + 1;
        if (c >= kFirstSupplementary) {
            if (capacity - written < 2) return false;
            // Leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600, then 0xD83D and 0xDE00,
            // the reverse of ToUtf8.
            c -= kFirstSupplementary;
            out[written++] = static_cast<char16_t>(kHighSurrogates + (c >> 10));
            out[written++] = static_cast<char16_t>(kLowSurrogates + (c & 0x3FF));
        } else {
            if (capacity - written < 1) return false;
            out[written++] = static_cast<char16_t>(c);
        }
    }
    return true;
}

}  // namespace atsrec
