// Decoding train files as the hosts do: byte-order marks, the guess of the encoding written in,
// Shift_JIS through the system's converter, and the string rules the readers share.
#include <gtest/gtest.h>

#include "host/train/Text.h"

namespace atshost::train {
namespace {

TEST(Text, ByteOrderMarksDecide) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string utf8;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "ats.dll",
         TextEncoding::kUtf8, "ats.dll"},
        {std::string("\xFF\xFE"
                     "a\0b\0",
                     6),
         TextEncoding::kUtf16Le, "ab"},
        {std::string("\xFE\xFF\0a\0b", 6), TextEncoding::kUtf16Be, "ab"},
        // UTF-32LE's mark starts with UTF-16LE's.
        {std::string("\xFF\xFE\0\0"
                     "a\0\0\0",
                     8),
         TextEncoding::kUtf32Le, "a"},
    };
    for (const Case& c : cases) {
        const DecodedText d = DecodeHonouringBom(c.bytes, TextEncoding::kShiftJis);
        EXPECT_EQ(d.encoding, c.encoding) << c.utf8;
        EXPECT_TRUE(d.byteOrderMark);
        EXPECT_EQ(d.utf8, c.utf8);
    }
    EXPECT_EQ(DecodeHonouringBom("plain", TextEncoding::kShiftJis).encoding,
              TextEncoding::kShiftJis);
}

TEST(Text, ShiftJisKeepsTheBackslashOfPathsAndTheTrailBytesThatLookLikeOne) {
    // 表 is 0x95 0x5C: its second byte is a backslash in ASCII, which a byte-wise reader breaks.
    const std::string bytes = "\x95\x5C\\\x89\xB9\x90\xBA.wav";
    const DecodedText d = Decode(bytes, TextEncoding::kShiftJis);
    EXPECT_TRUE(d.exact);
    EXPECT_EQ(d.utf8, "表\\音声.wav");
    EXPECT_EQ(DecodeAsWritten(bytes).encoding, TextEncoding::kShiftJis);
    // Half-width katakana are single bytes.
    EXPECT_EQ(Decode("\xB1", TextEncoding::kShiftJis).utf8, "ｱ");
}

TEST(Text, InvalidBytesBecomeReplacementCharacters) {
    // 0x81 leads a two-byte character; a space cannot follow it, nor the end of the text.
    const DecodedText sjis = Decode("a\x81 z\x81", TextEncoding::kShiftJis);
    EXPECT_FALSE(sjis.exact);
    EXPECT_EQ(sjis.utf8, "a\xEF\xBF\xBD z\xEF\xBF\xBD");
    const DecodedText utf8 = Decode("a\xC3(", TextEncoding::kUtf8);
    EXPECT_FALSE(utf8.exact);
    EXPECT_EQ(utf8.utf8, "a\xEF\xBF\xBD(");
    // An overlong form of '/' is no slash.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
}

TEST(Text, TheGuessPrefersUtf8ThenShiftJisThenWindows1252) {
    EXPECT_EQ(DecodeAsWritten("ats.dll").encoding, TextEncoding::kUtf8);
    EXPECT_EQ(DecodeAsWritten("警報.wav").encoding, TextEncoding::kUtf8);
    EXPECT_EQ(DecodeAsWritten("\x8C\x78\x95\xF1.wav").utf8, "警報.wav");
    // 0x80 0x80 is neither UTF-8 nor Shift_JIS; as Windows-1252 it is two euro signs.
    const DecodedText d = DecodeAsWritten("Z\xFCgel\x80\x80");
    EXPECT_EQ(d.encoding, TextEncoding::kWindows1252);
    EXPECT_EQ(d.utf8, "Zügel€€");
}

TEST(Text, LinesSplitAsDotNetSplitsThem) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(Text, LengthsTrimmingAndNumbersFollowDotNet) {
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("警報"), 2u);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x9A\x83"), 2u);  // beyond the first plane: a pair
    EXPECT_EQ(Trim("\t\xE3\x80\x80 ats.dll \xC2\xA0"), "ats.dll");
    std::int64_t v = 0;
    EXPECT_TRUE(ParseDotNetInt(" -12 ", v));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(ParseDotNetInt("2147483647", v));
    EXPECT_FALSE(ParseDotNetInt("2147483648", v));
    EXPECT_TRUE(ParseDotNetInt("-2147483648", v));
    EXPECT_FALSE(ParseDotNetInt("12d", v));
    EXPECT_FALSE(ParseDotNetInt("", v));
}

}  // namespace
}  // namespace atshost::train
