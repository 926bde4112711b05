// The sound files' ATS sections and the BVE 5/6 format line and vehicle keys.
#include <gtest/gtest.h>

#include "host/train/Sounds.h"
#include "host/train/VehicleFile.h"

namespace atshost::train {
namespace {

TEST(Sounds, TheAtsSectionAndItsPluginAlias) {
    const SoundFile f = ReadSoundCfg("sound.cfg",
                                     "Version 1.0\n[Run]\n0 = run0.wav\n[Plugin]\n"
                                     "12 = warn.wav ; the warning\nbell = bell.wav\n-1 = x.wav\n"
                                     "ding.wav\n");
    EXPECT_TRUE(f.headerFound);
    EXPECT_EQ(f.atsSectionLine, 4);
    // Only the lines under [Plugin] count, so run0.wav of the [Run] section is not among the four.
    ASSERT_EQ(f.entries.size(), 4u);
    EXPECT_EQ(f.entries[0].slot, 12);
    EXPECT_EQ(f.entries[0].written, "warn.wav");
    // A name in place of a number keeps its entry but is marked as not indexed, so its slot means
    // nothing.
    EXPECT_FALSE(f.entries[1].indexed);
    // A negative number is kept as written and counts as indexed; the reader does not drop it.
    EXPECT_EQ(f.entries[2].slot, -1);
    EXPECT_FALSE(f.entries[3].indexed);  // a line without '='
    EXPECT_EQ(f.entries[3].line, 8);
    EXPECT_FALSE(ReadSoundCfg("sound.cfg", "[Ats]\n0 = a.wav\n").headerFound);
}

TEST(VehicleFile, FormatLines) {
    struct Case {
        const char* line;
        bool isFormat;
        const char* kind;
        TextEncoding encoding;
        bool spaced, known;
    };
    // The byte-order mark is a literal of its own because a hex escape takes in all hex digits
    // after it, and the b of "bvets" is one. With no encoding named, UTF-8 is taken and counts as
    // known; an unknown name also gives UTF-8, but encodingKnown is false.
    const Case cases[] = {
        {"BveTs Vehicle 2.00\r\n", true, "vehicle", TextEncoding::kUtf8, false, true},
        {"\xEF\xBB\xBF"
         "bvets vehicle 2.00:Shift_JIS\n",
         true, "vehicle", TextEncoding::kShiftJis, false, true},
        {"BveTs Vehicle 2.00 : utf-8\n", true, "vehicle", TextEncoding::kUtf8, true, true},
        {"BveTs Vehicle 2.00:klingon\n", true, "vehicle", TextEncoding::kUtf8, false, false},
        {"BveTs Instrument Panel 2.01\n", true, "instrument panel", TextEncoding::kUtf8, false,
         true},
        {"BveTs Vehicle Sound\n", false, "", TextEncoding::kUtf8, false, true},
        {"Version 1.0\n", false, "", TextEncoding::kUtf8, false, true},
    };
    for (const Case& c : cases) {
        BveTsHeader h;
        ASSERT_EQ(ReadBveTsHeader(c.line, h), c.isFormat) << c.line;
        // Without a version number the line is no format line, and the other fields of the case
        // are not compared.
        if (!c.isFormat) continue;
        EXPECT_EQ(h.kind, c.kind) << c.line;
        EXPECT_EQ(h.encoding, c.encoding) << c.line;
        EXPECT_EQ(h.spacedColon, c.spaced) << c.line;
        EXPECT_EQ(h.encodingKnown, c.known) << c.line;
    }
}

TEST(VehicleFile, KeysAnyCaseWithComments) {
    BveTsHeader h;
    ASSERT_TRUE(ReadBveTsHeader("BveTs Vehicle 2.00", h));
    const VehicleFile v =
        ReadVehicleFile(h,
                        "BveTs Vehicle 2.00\n; comment\nats32 = a.dll # 32-bit\nATS64=x64\\a.dll\n"
                        "Panel = panel.txt ; the cab\n");
    EXPECT_EQ(v.ats32.value, "a.dll");
    EXPECT_EQ(v.ats32.line, 3);
    EXPECT_EQ(v.ats64.value, "x64\\a.dll");
    EXPECT_EQ(v.panel.value, "panel.txt");
    EXPECT_EQ(v.sound.line, 0);
}

}  // namespace
}  // namespace atshost::train
