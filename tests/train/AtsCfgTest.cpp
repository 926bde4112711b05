// ats.cfg read by openBVE's rules: lines joined, the 260-character rule, the Windows-1252 retry,
// and the path its author meant when the host misreads it.
#include "host/train/AtsCfg.h"

#include "tests/train/TrainFolderFixture.h"

namespace atshost::train {
namespace {

using AtsCfgReading = TrainFolderTest;

// Looks the openBVE profile up by name at each call and dereferences the result unchecked, so the
// name must stay one that FindTrainHost knows.
const TrainHost& OpenBve() { return *FindTrainHost("openbve"); }

// The one file in the folder is safety/ats.dll, so hostFinds tells whether the joined text still
// names it exactly. Each input is far below 260 characters, which keeps the reader out of its
// line-by-line mode.
TEST_F(AtsCfgReading, LinesAreJoinedNotSplitAndNothingIsTrimmed) {
    Write("safety/ats.dll");
    struct Case {
        std::string bytes;
        bool found;
        std::string path;  // as the host combines it
        // Lines that hold text; blank ones are not counted, so three line ends after the path
        // still give 1.
        int contentLines;
    };
    const Case cases[] = {
        {"safety\\ats.dll", true, "safety\\ats.dll", 1},
        {"safety\\ats.dll\r\n", true, "safety\\ats.dll", 1},
        {"safety\\ats.dll\r\n\r\n\n", true, "safety\\ats.dll", 1},
        {"safety\\\r\nats.dll", true, "safety\\ats.dll", 2},  // joined into a path that is there
        {"safety\\ats.dll\r\n; the plug-in", false, "safety\\ats.dll; the plug-in", 2},
        {"safety\\ats.dll ; the plug-in", false, "safety\\ats.dll ; the plug-in", 1},
        {" safety\\ats.dll", false, " safety\\ats.dll", 1},
    };
    for (const Case& c : cases) {
        const AtsCfg cfg = ReadAtsCfg(Folder(), c.bytes, OpenBve());
        EXPECT_EQ(cfg.hostFinds, c.found) << c.bytes;
        // The first attempt is compared, since a path that is not found can be tried again in
        // another encoding.
        EXPECT_EQ(cfg.hostAttempts.front().text, c.path) << c.bytes;
        EXPECT_EQ(cfg.contentLines, c.contentLines) << c.bytes;
        EXPECT_FALSE(cfg.lineByLine);
    }
}

TEST_F(AtsCfgReading, OverTwoHundredSixtyCharactersTheFirstLineIsReadWithoutComments) {
    Write("safety/ats.dll");
    // 252 characters here and 28 for the lines before it make 280, past the limit.
    const std::string comment = "; " + std::string(250, 'x');
    const AtsCfg over =
        ReadAtsCfg(Folder(), "\r\n  safety\\ats.dll  ; ours\r\n" + comment, OpenBve());
    EXPECT_TRUE(over.lineByLine);
    EXPECT_TRUE(over.hostFinds);
    EXPECT_EQ(over.hostAttempts.front().text, "safety\\ats.dll");
    EXPECT_EQ(over.firstLine, 2);
    // 260 characters exactly are still joined; the count is of characters, not bytes.
    const std::string exactly = "safety\\ats.dll" + std::string(260 - 14, ' ');
    EXPECT_FALSE(ReadAtsCfg(Folder(), exactly, OpenBve()).lineByLine);
    EXPECT_TRUE(ReadAtsCfg(Folder(), exactly + "x", OpenBve()).lineByLine);
    // 200 letters and 60 characters of 3 bytes make exactly 260; the byte order mark in front must
    // not count, or this would be one over.
    const std::string japanese = "\xEF\xBB\xBF" + std::string(200, 'a') + [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "警";  // 3 bytes, 1 character each
        return s;
    }();
    EXPECT_FALSE(ReadAtsCfg(Folder(), japanese, OpenBve()).lineByLine);
}

TEST_F(AtsCfgReading, ANameNotFoundIsReadAgainAsWindows1252) {
    Write("Zügel.dll");
    // The lone byte FC is not valid UTF-8, so the first attempt cannot name the file; in
    // Windows-1252 it is ü.
    const AtsCfg cfg = ReadAtsCfg(Folder(), "Z\xFCgel.dll", OpenBve());
    ASSERT_EQ(cfg.hostAttempts.size(), 2u);
    EXPECT_EQ(cfg.hostAttempts[0].encoding, TextEncoding::kUtf8);
    EXPECT_EQ(cfg.hostAttempts[1].encoding, TextEncoding::kWindows1252);
    EXPECT_TRUE(cfg.hostFinds);
}

TEST_F(AtsCfgReading, ShiftJisThatTheHostMisreadsIsFoundAsWritten) {
    Write("保安装置/ats.dll");
    // The folder's name in Shift-JIS. Neither of openBVE's readings yields it, so hostFinds stays
    // false while asWritten still leads to the file.
    const std::string bytes = "\x95\xDB\x88\xC0\x91\x95\x92\x75\\ats.dll\r\n";
    const AtsCfg openBve = ReadAtsCfg(Folder(), bytes, OpenBve());
    EXPECT_FALSE(openBve.hostFinds);
    EXPECT_EQ(openBve.written.encoding, TextEncoding::kShiftJis);
    EXPECT_TRUE(Found(openBve.asWritten.resolved));
    // BVE 4 is taken to read the Japanese code page.
    EXPECT_TRUE(ReadAtsCfg(Folder(), bytes, *FindTrainHost("bve4")).hostFinds);
}

TEST_F(AtsCfgReading, TrailingSpacesAreFoundOnlyAsWindowsDropsThem) {
    Write("ats.dll");
    const AtsCfg cfg = ReadAtsCfg(Folder(), "ats.dll  ", OpenBve());
    EXPECT_TRUE(cfg.hostFinds);
    // The reader keeps the two spaces in the path; this flag marks a hit that came from dropping
    // them.
    EXPECT_TRUE(cfg.hostAttempts.back().foundWithoutTrailingSpace);
}

TEST_F(AtsCfgReading, AMalformedPathEndsTheSearch) {
    const AtsCfg cfg = ReadAtsCfg(Folder(), "C:\\ats.dll", OpenBve());
    // One attempt, unlike a name that is merely not found: a malformed path gets no second reading
    // as Windows-1252.
    ASSERT_EQ(cfg.hostAttempts.size(), 1u);
    EXPECT_EQ(cfg.hostAttempts[0].resolved.resolution, Resolution::kMalformed);
}

}  // namespace
}  // namespace atshost::train
