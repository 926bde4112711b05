// Reading scenario files: every statement form, and a FILE:LINE message for every fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/scenario/Scenario.h"

namespace atshost {
namespace {

// Runs scenario text, in memory or from temporary files, through the reader and compares what
// comes out with exact values and exact messages. Sound text goes through Parse, which first
// checks the whole text and then pulls the statements one by one from a StatementStream over the
// resulting Scenario; the Scenario itself supplies the totals and slot names. Faulty text goes
// straight to ParseScenario or ReadScenario, and the collected messages are compared in order.
// Tests that need files put the process id in their paths, so that test processes running side by
// side keep apart.
struct Parsed {
    Scenario scenario;
    std::vector<Statement> statements;
};

// For sound text only. The message errors[0] is evaluated only when the expectation fails, so it
// relies on a failed parse leaving at least one error. The checks are EXPECT, not ASSERT, because
// a fatal assertion returns without a value and this function has to return one.
Parsed Parse(const std::string& text) {
    Parsed p;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseScenario(text, "t.scenario", p.scenario, errors)) << errors[0];
    StatementStream stream(p.scenario);
    for (Statement s; stream.Next(s);) p.statements.push_back(s);
    // Next also returns false when reading fails, so the end of the loop alone does not prove that
    // the text was read to its end; an empty error() does.
    EXPECT_EQ(stream.error(), "");
    return p;
}

TEST(ScenarioTest, ReadsEveryStatementWithItsArguments) {
    const Parsed p = Parse(
        "# comment\n"
        "\n"
        "load\n"
        "  vehicle 8 1 2 3 4   # trailing comment\n"
        "start removed\n"
        "start -7\n"
        "key press 10\r\n"
        "door close\n"
        "beacon 1 -2 3 0x10\n"
        "frame -5 nan\n"
        "frames 0 100 25 10 20\n"
        "expect panel[11]=1 sound[114]=-10000 brake=8 version=0x20000\n");
    const auto& s = p;
    // Fatal, because the lines below index up to statement 9. The comment line, the blank line and
    // the trailing comment add nothing to the ten.
    ASSERT_EQ(s.statements.size(), 10u);
    EXPECT_EQ(s.statements[0].call, Call::Load);
    EXPECT_EQ(s.statements[0].line, 3);
    EXPECT_EQ(s.statements[1].args[0], 8);
    EXPECT_EQ(s.statements[1].args[4], 4);
    // A word and a number end up in the same argument: removed is stored as 2, and -7 on the next
    // line is kept as given although no word stands for it.
    EXPECT_EQ(s.statements[2].args[0], 2);
    EXPECT_EQ(s.statements[3].args[0], -7);
    EXPECT_EQ(s.statements[4].op, Op::KeyPress);
    // This line ends in a carriage return and a line feed; the return must not become part of the
    // last argument, or 10 would be refused as a bad number.
    EXPECT_EQ(s.statements[4].args[0], 10);
    EXPECT_EQ(s.statements[5].call, Call::DoorClose);
    EXPECT_EQ(s.statements[6].args[3], 16);
    // NaN is unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(s.statements[7].speedFrom));
    EXPECT_EQ(s.statements[7].args[0], -5);
    // One from frame and five from frames 0 100 25, at times 0, 25, 50, 75 and 100: the last time
    // is included when a step lands on it.
    EXPECT_EQ(s.scenario.frameCount, 6u);
    // Counts the single NAME=VALUE pairs, not the expect statements: one line gives four.
    EXPECT_EQ(s.scenario.expectationCount, 4u);
    const Statement& e = s.statements[9];
    ASSERT_EQ(e.expectations.size(), 4u);
    EXPECT_EQ(e.expectations[0].what, Expected::Panel);
    EXPECT_EQ(e.expectations[0].slot, 11);
    EXPECT_EQ(e.expectations[1].value, -10000);
    EXPECT_EQ(e.expectations[3].value, 0x20000);
}

// Speeds are compared with == on purpose, since one step of a float matters here. Near 132
// neighbouring floats lie about 0.000015 apart, so 131.99998474121094 has to give the float just
// below 132 and not 132 itself.
TEST(ScenarioTest, SpeedsRoundToTheNearestFloat) {
    const Parsed s = Parse(
        "frame 0 131.99998474121094\nframe 0 132\nframe 0 -inf\nframe 0 39.999996185302734\n"
        "frame 0 1e-50\nframe 0 -1e-50\nframe 0 1e-40\nframe 0 3.4028235e38\n");
    EXPECT_EQ(s.statements[0].speedFrom, std::nextafter(132.0f, 0.0f));
    EXPECT_EQ(s.statements[1].speedFrom, 132.0f);
    EXPECT_EQ(s.statements[2].speedFrom, -INFINITY);
    EXPECT_EQ(s.statements[3].speedFrom, std::nextafter(40.0f, 0.0f));
    EXPECT_EQ(s.statements[4].speedFrom, 0.0f);  // below the smallest denormal
    // Minus zero compares equal to zero, so the check above cannot see the sign. A value too small
    // for a float still keeps the sign it was written with: 1e-50 gives plus zero, -1e-50 minus
    // zero.
    EXPECT_FALSE(std::signbit(s.statements[4].speedFrom));
    EXPECT_TRUE(std::signbit(s.statements[5].speedFrom));
    EXPECT_EQ(s.statements[6].speedFrom, 9.99995e-41f);  // the nearest denormal
    // The text lies slightly above the greatest float but rounds down to it, so it is accepted;
    // 1e60 in the fault table further down is refused as too large.
    EXPECT_EQ(s.statements[7].speedFrom, std::numeric_limits<float>::max());
}

// Hex may use all 32 bits, so 0xFFFFFFFF wraps to -1 and 0x80000000 to INT32_MIN. Decimal numbers
// have to fit the signed range, and a minus sign before hex negates: -0x80000000 is INT32_MIN
// again, while -0x80000001 is a fault.
TEST(ScenarioTest, IntegersInHexAreAny32BitPattern) {
    const Parsed s = Parse(
        "vehicle 0xFFFFFFFF 0x80000000 -0x80000000 0x7fffffff 0\n"
        "vehicle -2147483648 +5 0 -0x1 0\n");
    EXPECT_EQ(s.statements[0].args[0], -1);
    EXPECT_EQ(s.statements[0].args[1], INT32_MIN);
    EXPECT_EQ(s.statements[0].args[2], INT32_MIN);
    EXPECT_EQ(s.statements[0].args[3], INT32_MAX);
    EXPECT_EQ(s.statements[1].args[0], INT32_MIN);
    EXPECT_EQ(s.statements[1].args[1], 5);
    EXPECT_EQ(s.statements[1].args[3], -1);
}

TEST(ScenarioTest, KeysByNumberOrBySimulatorName) {
    // The order is the key code: the position of a name in this list is the number the reader has
    // to store and the one KeyName turns back into the name.
    const char* names[] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                           "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};
    std::string text;
    for (const char* name : names) text += std::string("key down ") + name + "\n";
    text += "key up g\nkey press 99\n";
    const Parsed s = Parse(text);
    // Sixteen named keys, then key up g and key press 99.
    ASSERT_EQ(s.statements.size(), 18u);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(s.statements[k].args[0], k) << names[k];
        EXPECT_STREQ(KeyName(k), names[k]);
    }
    // Names are read without regard to case: g is the key G, code 10.
    EXPECT_EQ(s.statements[16].args[0], 10);
    // A number need not belong to a named key. It is stored as it is, while KeyName, checked next,
    // gives null just outside 0 to 15.
    EXPECT_EQ(s.statements[17].args[0], 99);
    EXPECT_EQ(KeyName(16), nullptr);
    EXPECT_EQ(KeyName(-1), nullptr);
}

TEST(ScenarioTest, AByteOrderMarkIsIgnoredAndNamesAreKept) {
    const Parsed s = Parse(
        "\xEF\xBB\xBFload\n"
        "name panel 9 Low-speed  notch lamp   # from the slot table\n"
        "name sound 100 Sequence 1\n");
    ASSERT_EQ(s.statements.size(), 3u);
    EXPECT_EQ(s.statements[0].call, Call::Load);
    EXPECT_EQ(s.statements[1].op, Op::Name);
    // The two spaces inside the name stay; the blanks before the comment and the comment itself
    // are dropped.
    EXPECT_EQ(s.scenario.slotNames[9], "Low-speed  notch lamp");
    EXPECT_EQ(SlotLabel(s.scenario, 9), "Low-speed  notch lamp");
    // Panel and sound slots share one index: a panel slot is its own number, a sound slot its
    // number plus kSoundBase. Mixing them up would name a panel lamp after a sound.
    EXPECT_EQ(SlotLabel(s.scenario, kSoundBase + 100), "Sequence 1");
    // A slot without a name is labelled by kind and number, with kSoundBase taken off again:
    // sound[101], not the shared index.
    EXPECT_EQ(SlotLabel(s.scenario, kSoundBase + 101), "sound[101]");
    EXPECT_EQ(SlotLabel(s.scenario, 10), "panel[10]");
}

// The file is read again statement by statement to play it; a file changed since its check
// stops the run instead of playing something else.
TEST(ScenarioTest, AFileIsReadAgainAndMustNotHaveChanged) {
    const std::string path =
        ::testing::TempDir() + "/read-again-" + std::to_string(::getpid()) + ".scenario";
    // Binary mode replaces the earlier contents and writes the line breaks unchanged on every
    // platform. The file is closed before the lambda returns, so the reader finds all of the text.
    auto write = [&](const char* text) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(text, f);
        std::fclose(f);
    };
    write("load\nframe 0 0\nexpect brake=0\n");
    Scenario scenario;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadScenario(path, scenario, errors));
    EXPECT_EQ(scenario.statementCount, 3u);
    {
        // First a pass over the unchanged file, in a scope of its own so that this stream is gone
        // before the file is rewritten.
        StatementStream stream(scenario);
        int n = 0;
        for (Statement s; stream.Next(s);) ++n;
        EXPECT_EQ(n, 3);
        EXPECT_EQ(stream.error(), "");
    }
    // The scenario is deliberately not read again: it still describes the three sound statements,
    // while the file now has a second line that does not parse.
    write("load\nframe 0 zero\n");
    StatementStream stream(scenario);
    Statement s;
    // The first line is still load, so it is handed out; the change shows only when the stream
    // reaches the line that differs.
    EXPECT_TRUE(stream.Next(s));
    EXPECT_FALSE(stream.Next(s));
    // Checked up to the opening bracket only; what follows in the message is left free.
    EXPECT_NE(stream.error().find(path + ": changed while it was played ("), std::string::npos)
        << stream.error();
    std::remove(path.c_str());
}

// Scenario files in a folder of their own, removed at the end.
class IncludeTest : public ::testing::Test {
  protected:
    // The folder is emptied first, since a run that broke off under the same process id may have
    // left files in it. Creating more also creates dir_ above it, and more doubles as the
    // directory that a fault case tries to include.
    void SetUp() override {
        dir_ = (std::filesystem::temp_directory_path() /
                ("atshost-include-test-" + std::to_string(::getpid())))
                   .string();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ + "/more");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before a test reads it.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    // Reads main.scenario: its errors joined by line breaks, empty when it is sound.
    std::string Read(Scenario& scenario) {
        std::vector<std::string> errors;
        // The result is not looked at, because the tests judge by the messages: an empty string
        // stands for success.
        ReadScenario(dir_ + "/main.scenario", scenario, errors);
        std::string joined;
        for (const std::string& e : errors) joined += (joined.empty() ? "" : "\n") + e;
        return joined;
    }

    // Also the start of the paths in expected messages, which have to match what the reader builds
    // from the path given in Read, character for character.
    std::string dir_;
};

// An included file names slots as if its lines stood in the scenario, and may include others,
// relative to its own folder; the run plays the scenario's own statements, the include among
// them as one that makes no call.
TEST_F(IncludeTest, NamesSlotsFromTheFilesItIncludes) {
    Write("main.scenario", "include names.inc\nload\nframe 0 0\n");
    Write("names.inc", "# the panel\nname panel 9 Low-speed  lamp\ninclude more/sound.inc\n");
    Write("more/sound.inc", "name sound 9 Traction ready\n");
    Scenario scenario;
    ASSERT_EQ(Read(scenario), "");
    EXPECT_EQ(scenario.slotNames[9], "Low-speed  lamp");
    EXPECT_EQ(scenario.slotNames[kSoundBase + 9], "Traction ready");
    // The include, load and frame of main.scenario. The name statements and the nested include
    // take effect while the file is checked, yet are neither counted nor played.
    EXPECT_EQ(scenario.statementCount, 3u);
    StatementStream stream(scenario);
    std::vector<Op> ops;
    for (Statement st; stream.Next(st);) ops.push_back(st.op);
    EXPECT_EQ(stream.error(), "");
    EXPECT_EQ(ops, (std::vector<Op>{Op::Include, Op::Call, Op::Frame}));
}

TEST_F(IncludeTest, FaultsNameTheFileAndLineOfBoth) {
    const std::string main = dir_ + "/main.scenario";
    const std::string names = dir_ + "/names.inc";
    const std::string from = " (included from " + main + ":1)";
    struct Case {
        std::string main, names, error;
    };
    // A fault in the file name points at the name, column 9 after "include "; a missing name
    // points just past the word, column 8. The ./main.scenario row shows that a loop is recognised
    // under another spelling of the path, though the message keeps the spelling used.
    const Case cases[] = {
        {"include names.inc\n", "name panel 1 Lamp\nload\n",
         names +
             ":2:1: an included file holds name and include statements only; this one is "
             "played" +
             from},
        {"include names.inc\n", "fly\n",
         names +
             ":1:1: unknown statement 'fly': expected load, dispose, reload, version, "
             "vehicle, start, jump, power, brake, reverser, key, door, horn, signal, beacon, frame, "
             "frames, preset, arrays, expect, name, include or host" +
             from},
        {"include names.inc\nname panel 1 Other\n", "name panel 1 Lamp\n",
         main + ":2:1: panel[1] is already named at " + names + ":1"},
        {"include gone.inc\n", "",
         main + ":1:9: cannot read " + dir_ + "/gone.inc: " + std::strerror(ENOENT)},
        {"include more\n", "", main + ":1:9: cannot include " + dir_ + "/more: not a regular file"},
        {"include main.scenario\n", "",
         main + ":1:9: include loop: " + main + " is already being read"},
        {"include names.inc\n", "include ./main.scenario\n",
         names + ":1:9: include loop: " + dir_ + "/./main.scenario is already being read" + from},
        {"include\n", "", main + ":1:8: missing argument: include FILE"},
    };
    for (const Case& c : cases) {
        // Both files are rewritten for each case, since all cases share one folder. An empty text
        // still creates names.inc; gone.inc is never written, which is what its case needs.
        Write("main.scenario", c.main);
        Write("names.inc", c.names);
        Scenario scenario;
        EXPECT_EQ(Read(scenario), c.error) << c.main << "---\n" << c.names;
    }
}

// Distinct files that include each other deeper than any scenario needs are refused where the
// chain passes the limit, so that no chain of names for one file reads it for ever.
TEST_F(IncludeTest, IncludesNestNoDeeperThanTheLimit) {
    Write("main.scenario", "include f1.inc\n");
    // Each file includes the next, and the last one, written below, is sound. Without a limit the
    // whole chain would read without error, so the depth is the only fault here.
    for (int k = 1; k <= kMaxIncludeDepth + 1; ++k) {
        Write("f" + std::to_string(k) + ".inc", "include f" + std::to_string(k + 1) + ".inc\n");
    }
    Write("f" + std::to_string(kMaxIncludeDepth + 2) + ".inc", "name panel 0 Deep\n");
    Scenario scenario;
    // The scenario itself does not count towards the depth: f1 up to the file with the limit's
    // number are read, and the include in that last one is refused.
    const std::string last = dir_ + "/f" + std::to_string(kMaxIncludeDepth) + ".inc";
    // Only the start is compared, as the chain of including files follows. The 55 is the length of
    // the text after the path: 32 characters, a limit of two digits, then 21 more. A limit with
    // another number of digits needs another length here.
    EXPECT_EQ(Read(scenario).substr(0, last.size() + 55),
              last + ":1:9: includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
                  " files (included from")
        << Read(scenario);
}

TEST(ScenarioTest, ReportsEveryErrorUpToALimit) {
    std::string text;
    for (int i = 0; i < kMaxReportedErrors + 5; ++i) text += "fly\npower 1\n";
    Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseScenario(text, "bad.scenario", s, errors));
    // The extra entry is the closing line that counts the five faults left out.
    ASSERT_EQ(errors.size(), static_cast<std::size_t>(kMaxReportedErrors) + 1);
    EXPECT_EQ(errors[1].rfind("bad.scenario:3:1: unknown statement 'fly'", 0), 0u);
    EXPECT_EQ(errors.back(), "bad.scenario: 5 more errors not shown");
}

TEST(ScenarioTest, FramesStatementsStepAndRamp) {
    const Parsed s = Parse("frames 2147483000 2147483647 100 0 100\nframes 5 5 1\n");
    const Statement& f = s.statements[0];
    // Steps of 100 from 2147483000 reach 2147483600 as the seventh frame. The next would be
    // 2147483700, beyond both the end time and the 32-bit range, so counting must not overflow.
    ASSERT_EQ(FramesIn(f), 7u);
    EXPECT_EQ(FrameTime(f, 6), 2147483600);
    EXPECT_EQ(FrameSpeed(f, 0, 0.0f), 0.0f);
    // The ramp runs over the time from first to last, 647, not over the frames that fit. The last
    // frame is 600 in, so its speed is about 92.7 and 100 is never reached.
    EXPECT_FLOAT_EQ(FrameSpeed(f, 6, 0.0f), 600.0f / 647.0f * 100.0f);
    EXPECT_EQ(FramesIn(s.statements[1]), 1u);
    EXPECT_EQ(FrameSpeed(s.statements[1], 0, 33.0f), 33.0f);  // no speed: the last one goes on
}

// The text is a std::string because one case holds a NUL byte, at which a plain C string would
// end.
struct BadCase {
    std::string text;
    std::string error;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const BadCase& c) {
    // One case is over a megabyte long, so only its first 60 bytes are shown, on a single line.
    std::string line = c.text.substr(0, 60);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return out << line;
}

class BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, ReportsFileLineColumnAndWhatIsWrong) {
    Scenario s;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseScenario(GetParam().text, "bad.scenario", s, errors));
    std::string joined;
    for (const std::string& e : errors) joined += (joined.empty() ? "" : "\n") + e;
    // The whole list is compared, so a surplus, missing or reordered message fails the case as
    // well as a wrong one.
    EXPECT_EQ(joined, GetParam().error);
}

const std::string kLongWord(10000, 'w');
// With "expect " in front, the first line is seven bytes over the limit. The fly line after it
// shows that the rest of an overlong line is skipped and reading resumes on the next with the
// right line number.
const std::string kLongLine = "expect " + std::string(kMaxLineBytes, 'x') + "\nfly\n";

// Columns count from 1 and point at the faulty word, or at the part of it that is wrong: in
// "expect panel[256]=1" the slot number starts at column 14. A missing argument is reported just
// past the end of the line's text, so brake alone gives column 6.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadScenarioTest,
    ::testing::Values(
        BadCase{"load\nfly 3\n",
                "bad.scenario:2:1: unknown statement 'fly': expected load, dispose, reload, "
                "version, vehicle, start, jump, power, brake, reverser, key, door, horn, signal, beacon, "
                "frame, frames, preset, arrays, expect, name, include or host"},
        BadCase{"power x\n", "bad.scenario:1:7: bad number 'x': expected a 32-bit integer"},
        BadCase{"power 2147483648\n",
                "bad.scenario:1:7: bad number '2147483648': expected a 32-bit integer"},
        BadCase{"power -2147483649\n",
                "bad.scenario:1:7: bad number '-2147483649': expected a 32-bit integer"},
        BadCase{"power 0x100000000\n",
                "bad.scenario:1:7: bad number '0x100000000': expected a 32-bit integer"},
        BadCase{"power -0x80000001\n",
                "bad.scenario:1:7: bad number '-0x80000001': expected a 32-bit integer"},
        BadCase{"\n\nbrake\n", "bad.scenario:3:6: missing argument: brake N"},
        BadCase{"load now\n", "bad.scenario:1:6: unexpected 'now': load"},
        BadCase{"vehicle 8 4\n",
                "bad.scenario:1:11: expected vehicle N or vehicle N A B C D, not 2 numbers"},
        BadCase{"vehicle 8 1 2 3\n",
                "bad.scenario:1:11: expected vehicle N or vehicle N A B C D, not 4 numbers"},
        BadCase{"key hold 3\n",
                "bad.scenario:1:5: bad key action 'hold': expected down, up or press"},
        BadCase{"key down Q\n",
                "bad.scenario:1:10: bad key 'Q': expected a key code (a 32-bit integer) or a key "
                "name: S, A1, A2, B1, B2, C1, C2, D, E, F, G, H, I, J, K or L"},
        BadCase{"door ajar\n", "bad.scenario:1:6: bad door action 'ajar': expected open or close"},
        BadCase{"start servce\n", "bad.scenario:1:7: bad start 'servce': did you mean 'service'?"},
        BadCase{"start sevrice\n",
                "bad.scenario:1:7: bad start 'sevrice': did you mean 'service'?"},
        BadCase{"start 12x\n",
                "bad.scenario:1:7: bad start '12x': expected service, emergency, removed or a "
                "32-bit integer"},
        BadCase{"frame 0 fast\n",
                "bad.scenario:1:9: bad speed 'fast': expected a decimal number of km/h, nan, inf, "
                "-inf or 0x and 8 hex digits (the float's bits)"},
        BadCase{"frame 0 1e60\n",
                "bad.scenario:1:9: bad speed '1e60': too large for a 32-bit float (write inf for "
                "an infinite speed)"},
        BadCase{"frames 0 10 0\n", "bad.scenario:1:13: bad step 0: it must be above 0"},
        BadCase{"frames 10 0 1\n", "bad.scenario:1:11: the last time lies before the first"},
        BadCase{"expect\n", "bad.scenario:1:7: missing argument: expect NAME=VALUE ..."},
        BadCase{"expect brake\n", "bad.scenario:1:8: bad expectation 'brake': expected NAME=VALUE"},
        BadCase{"expect speed=3\n",
                "bad.scenario:1:8: unknown name 'speed': expected brake, power, reverser, "
                "constant, panel[I], sound[I] or version (or refused or invalid, alone)"},
        BadCase{"expect panel[256]=1\n",
                "bad.scenario:1:14: bad slot in 'panel[256]=1': expected 0 to 255"},
        BadCase{"expect sound[-1]=1\n",
                "bad.scenario:1:14: bad slot in 'sound[-1]=1': expected 0 to 255"},
        BadCase{"expect brake=1.5\n",
                "bad.scenario:1:14: bad expected value '1.5': expected a 32-bit integer"},
        // Every fault of the file, several on one line too, before anything runs.
        BadCase{"expect brake=x power=y\nframe zero -\n",
                "bad.scenario:1:14: bad expected value 'x': expected a 32-bit integer\n"
                "bad.scenario:1:22: bad expected value 'y': expected a 32-bit integer\n"
                "bad.scenario:2:7: bad time 'zero': expected a 32-bit integer\n"
                "bad.scenario:2:12: bad speed '-': expected a decimal number of km/h, nan, inf, "
                "-inf or 0x and 8 hex digits (the float's bits)"},
        // Columns count characters, not bytes; a byte-order mark is not one.
        BadCase{"\xEF\xBB\xBFname panel 1 Lamp \xC3\xA9t\xC3\xA9\nname  panel 1 Lamp\n",
                "bad.scenario:2:1: panel[1] is already named on line 1"},
        BadCase{"# \xC3\xA9\n\xC3\xA9 x\n",
                "bad.scenario:2:1: unknown statement '\xC3\xA9': expected load, dispose, reload, "
                "version, vehicle, start, jump, power, brake, reverser, key, door, horn, signal, beacon, "
                "frame, frames, preset, arrays, expect, name, include or host"},
        BadCase{"name lamp 1 x\n",
                "bad.scenario:1:6: bad slot kind 'lamp': expected panel or sound"},
        BadCase{"name sound 300 x\n", "bad.scenario:1:12: bad slot in '300': expected 0 to 255"},
        BadCase{"name sound 3\n", "bad.scenario:1:13: missing argument: name panel|sound I TEXT"},
        // Quoted words are cut, and control bytes written out.
        BadCase{"power \x1b[2J\n",
                "bad.scenario:1:7: bad number '\\x1B[2J': expected a 32-bit integer"},
        BadCase{
            kLongWord,
            "bad.scenario:1:1: unknown statement 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...': "
            "expected load, dispose, reload, version, vehicle, start, jump, power, brake, reverser, "
            "key, door, horn, signal, beacon, frame, frames, preset, arrays, expect, name, include "
            "or host"},
        BadCase{kLongLine,
                "bad.scenario:1:1: the line is longer than 1048576 bytes\n"
                "bad.scenario:2:1: unknown statement 'fly': expected load, dispose, reload, "
                "version, vehicle, start, jump, power, brake, reverser, key, door, horn, signal, beacon, "
                "frame, frames, preset, arrays, expect, name, include or host"},
        BadCase{std::string("load\0\n", 6), "bad.scenario:1:5: a NUL byte in the line"}));

}  // namespace
}  // namespace atshost
