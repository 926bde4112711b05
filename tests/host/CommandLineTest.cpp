// The command-line layer every command parses with: both ways of giving a value, -- ending the
// options, an option without its value said as such, the nearest known option, repeated options,
// and a supervised child's arguments read back as they were written whatever the values hold.
// The nearest word and the counts of the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/CommandLine.h"
#include "host/text/Counted.h"
#include "host/text/Nearest.h"

namespace atshost {
namespace {

struct Given {
    std::vector<std::string> words, checks;
    std::string trace, host;
    bool mark = false;
};

void Declare(CommandLine& line, Given& g) {
    line.Words(g.words);
    line.Value("--trace", g.trace, "FILE.csv", "a trace", "a file name");
    line.Value("--host", g.host, "NAME", "a host", "a name");
    line.Values("--check", g.checks, "ID", "a check", "a check id");
    line.Flag("--mark-unwritten", g.mark, "mark");
}

// Parses args; the first line said on standard error, or empty.
std::string Mistake(const std::vector<std::string>& args, Given& g) {
    CommandLine line("atshost run", "usage\n");
    Declare(line, g);
    ::testing::internal::CaptureStderr();
    const bool ok = line.Parse(args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, said.empty()) << said;
    return said.substr(0, said.find('\n'));
}

TEST(CommandLine, ReadsValuesBothWaysAndWordsInOrder) {
    Given g;
    EXPECT_EQ(Mistake({"a", "--trace", "t.csv", "b", "--host=openbve", "--mark-unwritten",
                       "--check", "x", "--check=y", "--trace=u.csv"},
                      g),
              "");
    EXPECT_EQ(g.words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g.trace, "u.csv");  // the last one given
    EXPECT_EQ(g.host, "openbve");
    EXPECT_EQ(g.checks, (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(g.mark);
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    Given g;
    EXPECT_EQ(Mistake({"a", "--", "--trace", "-x", "/abs/path"}, g), "");
    EXPECT_EQ(g.words, (std::vector<std::string>{"a", "--trace", "-x", "/abs/path"}));
    EXPECT_TRUE(g.trace.empty());
}

TEST(CommandLine, SaysEachMistakeOnOneLine) {
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"a", "--tarce", "t.csv"}, "atshost run: unknown option --tarce: did you mean --trace?"},
        {{"a", "--fast"}, "atshost run: unknown option --fast"},
        {{"a", "--chek=x"}, "atshost run: unknown option --chek: did you mean --check?"},
        {{"a", "--trace"}, "atshost run: --trace needs a file name"},
        {{"a", "--trace", "--host", "bve4"}, "atshost run: --trace needs a file name"},
        {{"a", "--trace=", "t.csv"}, "atshost run: --trace needs a file name"},
        {{"a", "--check", "x", "--check"}, "atshost run: --check needs a check id"},
        {{"a", "--mark-unwritten=yes"}, "atshost run: --mark-unwritten takes no value"},
        {{"a", "---"}, "atshost run: unknown option ---"},
    };
    for (const auto& c : cases) {
        Given g;
        EXPECT_EQ(Mistake(c.args, g), c.said);
    }
}

TEST(CommandLine, HelpWinsOverMistakes) {
    Given g;
    CommandLine line("atshost run", "usage: atshost run\n", "footer\n");
    Declare(line, g);
    EXPECT_TRUE(line.Parse({"--bogus", "-h"}));
    EXPECT_TRUE(line.help());
    const std::string help = line.Help();
    EXPECT_NE(help.find("  --trace FILE.csv    a trace\n"), std::string::npos) << help;
    EXPECT_NE(help.find("  --help              this text\nfooter\n"), std::string::npos) << help;
}

// What a parent writes with Arguments, its child reads back the same, whatever the values hold.
TEST(CommandLine, ArgumentsReadBackAsWritten) {
    Given written;
    written.trace = "-odd=name.csv";
    written.host = "";
    written.checks = {"--check", "a b"};
    written.mark = true;
    CommandLine parent("child", {});
    Declare(parent, written);
    const std::vector<std::string> args = parent.Arguments();
    Given read;
    EXPECT_EQ(Mistake(args, read), "");
    EXPECT_EQ(read.trace, written.trace);
    EXPECT_EQ(read.host, "");
    EXPECT_EQ(read.checks, written.checks);
    EXPECT_TRUE(read.mark);
}

TEST(CommandLine, StopsAtTheCommand) {
    CommandLine line("atshost", "usage\n");
    std::vector<std::string> words;
    bool version = false;
    line.Flag("--version", version, "the version");
    line.Words(words);
    line.StopAtFirstWord();
    ASSERT_TRUE(line.Parse({"run", "--trace", "x", "--help"}));
    EXPECT_FALSE(line.help());
    EXPECT_EQ(words, (std::vector<std::string>{"run", "--trace", "x", "--help"}));
}

TEST(Nearest, SuggestsOnlyWhatReadsAsASlip) {
    const std::vector<std::string_view> known = {"trace", "chart", "bve4", "bve5",
                                                 "A1",    "A2",    "S",    "frame"};
    const struct {
        const char* word;
        const char* said;
    } cases[] = {
        {"tarce", "did you mean 'trace'?"},  // two letters swapped
        {"trac", "did you mean 'trace'?"},   // one left out
        {"Frame", "did you mean 'frame'?"},  // the case alone
        {"bve", "did you mean 'bve4' or 'bve5'?"},
        {"A!", "did you mean 'A1' or 'A2'?"},
        {"A3", ""},  // another number is another word
        {"bve6", ""},
        {"X", ""},  // one letter for another is another word
        {"fast", ""},
        {"accelerate", ""},
        {"trace", ""},  // known already
    };
    for (const auto& c : cases) EXPECT_EQ(DidYouMean(c.word, known, "'", "'"), c.said) << c.word;
    EXPECT_EQ(EditDistance("tarce", "trace"), 1u);
    EXPECT_EQ(EditDistance("", "abc"), 3u);
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

TEST(Counted, NamesOneAndMany) {
    EXPECT_EQ(Counted(1, "frame", "frames"), "1 frame");
    EXPECT_EQ(Counted(0, "frame", "frames"), "0 frames");
    EXPECT_EQ(Counted(2, "warning", "warnings"), "2 warnings");
}

}  // namespace
}  // namespace atshost
