// The recorder's portable parts, natively: its text, its settings file and its SHA-256.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder/Settings.h"
#include "recorder/Sha256.h"
#include "recorder/Text.h"

namespace atsrec {
namespace {

// Feeds fixed inputs to the text, settings and digest functions and compares the exact results.
// Decoding goes through the helper here, which sizes its output at one unit per input byte plus
// one, checks the encoding reported and returns just the units counted. The text builder is tested
// by itself first, then serves as the output for settings problems and joined paths. The tests
// share no state, so they can run in any order.
std::u16string Decode(const std::string& bytes, TextEncoding expected) {
    std::vector<char16_t> out(bytes.size() + 1);
    std::size_t n = 0;
    EXPECT_EQ(DecodeSettingsFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 out.data(), out.size(), n),
              expected);
    return std::u16string(out.data(), n);
}

TEST(RecorderText, DecodesEveryEncodingASettingsFileIsSavedIn) {
    const std::u16string expected = u"plugin = 日本語.dll";
    const std::string utf8 = "plugin = \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.dll";
    EXPECT_EQ(Decode(utf8, TextEncoding::kUtf8), expected);
    EXPECT_EQ(Decode("\xEF\xBB\xBF" + utf8, TextEncoding::kUtf8), expected);
    // Both strings open with their byte order mark, U+FEFF. Each unit is then split by hand, so
    // the result does not depend on the byte order of the machine running the test: 日 (U+65E5)
    // becomes E5 65 in little and 65 E5 in big.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (char16_t c : expected) {
        little += static_cast<char>(c & 0xFF);
        little += static_cast<char>(c >> 8);
        big += static_cast<char>(c >> 8);
        big += static_cast<char>(c & 0xFF);
    }
    EXPECT_EQ(Decode(little, TextEncoding::kUtf16LittleEndian), expected);
    EXPECT_EQ(Decode(big, TextEncoding::kUtf16BigEndian), expected);
    // Shift_JIS for 日本: no valid UTF-8, left to the code page.
    EXPECT_EQ(Decode("plugin = \x93\xFA\x96\x7B.dll", TextEncoding::kOther), u"");
}

TEST(RecorderText, RefusesMalformedUtf8AndRoundTripsTheRest) {
    // In order: an overlong form of zero, an encoded surrogate (U+D800), a value above U+10FFFF, a
    // sequence cut short and a continuation byte with no lead. None holds a zero byte, so strlen
    // gives the full length.
    for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97", "\x80"}) {
        std::size_t n = 0;
        char16_t out[8];
        EXPECT_FALSE(
            FromUtf8(reinterpret_cast<const std::uint8_t*>(bad), std::strlen(bad), out, 8, n))
            << bad;
    }
    // The characters take one, two, three and four bytes in UTF-8. The emoji is a surrogate pair
    // in UTF-16, so the pair has to be joined on the way out and split again on the way back.
    const std::u16string text = u"Z:\\tmp\\é\\日本語\\😀.dll";
    std::uint8_t utf8[64];
    const std::size_t bytes = ToUtf8(text.data(), text.size(), utf8, sizeof utf8);
    char16_t back[64];
    std::size_t units = 0;
    ASSERT_TRUE(FromUtf8(utf8, bytes, back, 64, units));
    EXPECT_EQ(std::u16string(back, units), text);
    // A lone surrogate becomes U+FFFD; a character that does not fit is left out whole.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(ToUtf8(lone, 3, utf8, sizeof utf8), 5u);
    // The literal is in two pieces because a hex escape takes every hex digit that follows, and
    // the b would otherwise be read as part of \xBD.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(utf8), 5),
              "a\xEF\xBF\xBD"
              "b");
    // Each character needs three bytes. After the first, one of the four is left, so the second is
    // dropped and the count is 3.
    EXPECT_EQ(ToUtf8(u"日本", 2, utf8, 4), 3u);
}

TEST(RecorderText, BuildsTextWithinItsBufferAndWritesNumbersWithoutDivision) {
    char16_t buffer[12];
    TextBuilder t(buffer, 12);
    t.Number(0).Add(u' ').Number(7, 3).Add(u' ').Hex(0xAB, 2);
    EXPECT_EQ(std::u16string(t.text()), u"0 007 ab");
    t.Clear();
    // The largest 64-bit value has 20 digits. The 12-unit buffer keeps the leading 11 and sets the
    // truncated flag, while the 32-unit buffer below holds them all.
    t.Number(18446744073709551615ull);
    EXPECT_TRUE(t.truncated());
    EXPECT_EQ(std::u16string(t.text()), u"18446744073");
    char16_t wide[32];
    TextBuilder w(wide, 32);
    w.Number(18446744073709551615ull);
    EXPECT_EQ(std::u16string(w.text()), u"18446744073709551615");
}

struct SettingsCase {
    const char16_t* text;
    const char16_t* plugin;      // null: none named
    const char16_t* recordings;  // null: the default
    const char* problems;        // a part of what is told, or "" for nothing
};

TEST(RecorderSettings, ReadsTheSettingsAVehicleAuthorWrites) {
    // A file name alone counts as the plug-in only when it is the sole setting: two bare lines
    // name none, and the first is reported. With two plugin lines the first wins. Names match in
    // any letter case, and quotes, tabs and ideographic spaces around a value are dropped.
    const SettingsCase cases[] = {
        {u"plugin = Halvern_ats.dll\r\n", u"Halvern_ats.dll", nullptr, ""},
        {u"; comment\n# another\n  PlugIn=  \"ats\\my plug.dll\"  \nrecordings = D:\\rec\n",
         u"ats\\my plug.dll", u"D:\\rec", ""},
        {u"Halvern_ats.dll", u"Halvern_ats.dll", nullptr, ""},  // as ats.cfg
        {u"\u3000plugin\t=\tx.dll\u3000", u"x.dll", nullptr, ""},
        {u"", nullptr, nullptr, ""},
        {u"recordings = r\n", nullptr, u"r", ""},
        {u"plugin =\n", nullptr, nullptr, "Line 1: plugin names no file."},
        {u"plugin = a.dll\nplugin = b.dll\n", u"a.dll", nullptr,
         "Line 2: a second plugin line, left unused: 'b.dll'."},
        {u"plugins = a.dll\n", nullptr, nullptr,
         "Line 1: unknown setting (AtsRecorder.txt knows plugin and recordings), left unused: "
         "'plugins'."},
        {u"a.dll\nb.dll\n", nullptr, nullptr,
         "Line 1: is not 'name = value', left unused: 'a.dll'."},
        {u"plugin = a.dll\nstray\n", u"a.dll", nullptr,
         "Line 2: is not 'name = value', left unused: 'stray'."},
    };
    for (const SettingsCase& c : cases) {
        const std::u16string text = c.text;
        Settings s;
        char16_t problems[512];
        TextBuilder p(problems, 512);
        ParseSettings(text.data(), text.size(), s, p);
        // Values come back as pointer and length, so the string is built from both. A null pointer
        // shows as (none), which keeps an absent setting distinct from an empty one.
        const auto shown = [](const char16_t* v, std::size_t n) {
            return v == nullptr ? std::u16string(u"(none)") : std::u16string(v, n);
        };
        EXPECT_EQ(shown(s.plugin, s.pluginLength),
                  shown(c.plugin, c.plugin ? std::u16string(c.plugin).size() : 0));
        EXPECT_EQ(shown(s.recordings, s.recordingsLength),
                  shown(c.recordings, c.recordings ? std::u16string(c.recordings).size() : 0));
        std::string told;
        // Narrowing unit by unit is enough because the expected messages are plain ASCII. The
        // whole text is compared, so an empty string in a case demands that nothing was reported.
        for (std::size_t i = 0; i < p.size(); ++i) told += static_cast<char>(problems[i]);
        EXPECT_EQ(told, c.problems);
    }
}

TEST(RecorderSettings, JoinsRelativePathsToTheRecordersFolder) {
    // The folder ends in a backslash, and the expected results add no other separator. Paths
    // starting with a drive, a double backslash or a slash stay clear of the folder; forward
    // slashes turn into backslashes, and .. is kept rather than resolved.
    const std::u16string folder = u"C:\\Train\\";
    const struct {
        const char16_t* path;
        const char16_t* joined;
    } cases[] = {
        {u"ats/x.dll", u"C:\\Train\\ats\\x.dll"},
        {u"..\\plugins\\x.dll", u"C:\\Train\\..\\plugins\\x.dll"},
        {u"D:\\x.dll", u"D:\\x.dll"},
        {u"\\\\server\\share\\x.dll", u"\\\\server\\share\\x.dll"},
        {u"/opt/x.dll", u"\\opt\\x.dll"},
    };
    for (const auto& c : cases) {
        char16_t out[128];
        TextBuilder b(out, 128);
        const std::u16string path = c.path;
        JoinPath(b, folder.data(), folder.size(), path.data(), path.size());
        EXPECT_EQ(std::u16string(b.text()), c.joined);
    }
}

// Expects 32 bytes and gives 64 lowercase digits. The buffer has a third char for the terminator
// snprintf writes.
std::string Hex(const std::uint8_t* d) {
    std::string s;
    char two[3];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(two, sizeof two, "%02x", d[i]);
        s += two;
    }
    return s;
}

TEST(RecorderSha256, GivesTheStandardsDigests) {
    // The lengths exercise the padding. 56 bytes leave no room in a 64-byte block for the marker
    // and the 8-byte length, so a second block is needed; 1,000,000 is exactly 15,625 blocks, so
    // the padding fills one of its own.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        std::uint8_t d[32];
        Sha256(reinterpret_cast<const std::uint8_t*>(c.message.data()), c.message.size(), d);
        EXPECT_EQ(Hex(d), c.digest) << c.message.size() << " bytes";
    }
}

}  // namespace
}  // namespace atsrec
