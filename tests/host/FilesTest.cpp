// A run's outputs: checked before the run, never replacing what the run reads, another output,
// or anything but a regular file, and put in place together or not at all. A stream made in
// parts on several threads, written in order, and its errors. Full paths, resolved without the
// disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/platform/Files.h"
#include "host/platform/OutputSet.h"
#include "host/platform/PartWriter.h"
#include "host/platform/Paths.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

// Runs output sets, the part writer, reads at offsets and path resolution against real files. The
// fixture gives each test a fresh folder with drive.scenario, standing for what a run reads, and
// old.csv, standing for an earlier output. A set is told what to protect, then each Add checks a
// target and hands back the partial path to write to. Commit puts the results in place, and
// destroying the set without it discards them. The part writer's tests borrow the same folder and
// compare the finished file with text that can be made again from a part's number alone.
class OutputSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests running at the same time in separate
        // processes out of each other's folder.
        dir_ = fs::temp_directory_path() /
               ("atshost-files-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "drive.scenario") << "load\n";
        std::ofstream(dir_ / "old.csv") << "old\n";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string P(const char* name) const { return (dir_ / name).string(); }

    // Sorted, since directory iteration has no set order. Tests compare the whole list, so a
    // partial file left behind fails them too.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(OutputSetTest, RefusesWhatAnOutputMustNotReplace) {
    fs::create_directory(dir_ / "folder");
    // A FIFO has to be refused by its type: opening one to write would wait for a reader.
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "old.csv", dir_ / "link.csv");
    // A hard link shares no path text with drive.scenario, so only the file's identity on disk can
    // show that they are one.
    fs::create_hard_link(dir_ / "drive.scenario", dir_ / "hard.csv");
    struct Case {
        std::string target, error;
    };
    const Case cases[] = {
        {P("drive.scenario"),
         "the trace would replace " + P("drive.scenario") + ", which this run reads"},
        // The same file by another name, and by another path.
        {P("hard.csv"),
         "the trace would replace " + P("drive.scenario") + ", which this run reads"},
        {(dir_ / "." / "drive.scenario").string(), "which this run reads"},
        {P("folder"), "is a folder; name a file"},
        {P("fifo"), "is not a regular file"},
        {P("link.csv"), "is a symbolic link; name the file itself"},
        {P("missing/t.csv"), "cannot write: the folder " + P("missing") + " does not exist"},
        {P("old.csv/t.csv"), "cannot write: " + P("old.csv") + " is not a folder"},
    };
    for (const Case& c : cases) {
        // A new set for each case, so that no earlier target can count as a duplicate.
        OutputSet outputs;
        outputs.Protect(P("drive.scenario"));
        std::string partial, error;
        EXPECT_FALSE(outputs.Add("trace", c.target, partial, error)) << c.target;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"drive.scenario", "fifo", "folder", "hard.csv",
                                                 "link.csv", "old.csv"}));
}

TEST_F(OutputSetTest, TwoOutputsMayNotBeOneFile) {
    OutputSet outputs;
    std::string partial, error;
    ASSERT_TRUE(outputs.Add("trace", P("t.csv"), partial, error)) << error;
    // t.csv was not on disk before the first Add, so the match must work for a file yet to be
    // made. The message gives the earlier output's path as it was first spelled.
    EXPECT_FALSE(outputs.Add("chart", (dir_ / "." / "t.csv").string(), partial, error));
    EXPECT_NE(error.find("the chart and the trace (" + P("t.csv") + ") would be the same file"),
              std::string::npos)
        << error;
    // An existing regular file that is not protected may be a target; only the second claim on it
    // is refused.
    ASSERT_TRUE(outputs.Add("JSON report", P("old.csv"), partial, error)) << error;
    EXPECT_FALSE(outputs.Add("JUnit report", P("old.csv"), partial, error));
}

TEST_F(OutputSetTest, CommitsTogetherOrLeavesOldFilesWhole) {
    {
        OutputSet outputs;
        std::string trace, chart, error;
        ASSERT_TRUE(outputs.Add("trace", P("old.csv"), trace, error));
        ASSERT_TRUE(outputs.Add("chart", P("new.svg"), chart, error));
        // The text goes to the partial path, so old.csv keeps its content until a commit. The
        // chart's partial file is never written here.
        std::ofstream(trace) << "new\n";
        // Not committed: an interrupted or faulted run.
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"drive.scenario", "old.csv"}));
    std::ifstream in(dir_ / "old.csv");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "old");

    OutputSet outputs;
    std::string trace, chart, error;
    ASSERT_TRUE(outputs.Add("trace", P("old.csv"), trace, error));
    ASSERT_TRUE(outputs.Add("chart", P("new.svg"), chart, error));
    // The temporary stream closes at the end of this statement, so the text is flushed before
    // Commit.
    std::ofstream(trace) << "new\n";
    // Drop takes the partial path that Add gave, not the target. The commit then succeeds without
    // a chart, and no new.svg appears.
    outputs.Drop(chart);
    ASSERT_TRUE(outputs.Commit(error)) << error;
    EXPECT_EQ(Names(), (std::vector<std::string>{"drive.scenario", "old.csv"}));
    std::ifstream again(dir_ / "old.csv");
    std::getline(again, line);
    EXPECT_EQ(line, "new");
}

class PartWriterTest : public OutputSetTest {};

// Part p's text: empty, shorter or longer than a block, or exactly one, as lines or at once.
std::string PartText(std::uint64_t p) {
    constexpr std::size_t kBlock = PartWriter::kBlockBytes;
    // Six is even, so a part's size and the way Maker writes it go together: 100, kBlock and 70000
    // bytes fall on odd parts and go in lines, the others in one Put.
    const std::size_t sizes[] = {0, 100, kBlock - 7, kBlock, 2 * kBlock + 12345, 70000};
    std::string text;
    const std::string line = "part " + std::to_string(p) + "\n";
    while (text.size() < sizes[p % std::size(sizes)]) text += line;
    // Whole lines overshoot, so the text is cut to size: part 1 gathers 15 lines of 7 bytes, 105
    // in all, and keeps 100.
    return text.substr(0, sizes[p % std::size(sizes)]);
}

// Makes part p from PartText, in lines of up to 13 bytes for odd parts and in one piece for
// even ones; false for the part unmade.
PartWriter::MakePart Maker(std::uint64_t unmade = ~std::uint64_t{0}) {
    return [unmade](std::uint64_t p, PartWriter::Blocks& blocks) {
        const std::string text = PartText(p);
        if (p % 2 == 0) {
            blocks.Put(text.data(), text.size());
        } else {
            for (std::size_t at = 0; at < text.size(); at += 13) {
                // The last piece may be shorter: 100 bytes make seven pieces of 13 and one of 9.
                const std::size_t n = std::min<std::size_t>(13, text.size() - at);
                // Room must give n bytes in a row, even where the piece would not fit in the
                // current block. Wrote then takes the end of what was filled.
                char* room = blocks.Room(n);
                std::memcpy(room, text.data() + at, n);
                blocks.Wrote(room + n);
            }
        }
        // The unmade part has already put its text in the blocks when it returns false. The
        // default number is far beyond the part counts used here.
        return p != unmade;
    };
}

TEST_F(PartWriterTest, PartsAreWrittenInOrderOnAnyNumberOfThreads) {
    constexpr std::uint64_t kParts = 23;
    std::string expected;
    for (std::uint64_t p = 0; p < kParts; ++p) expected += PartText(p);
    for (const int threads : {0, 1, 3, 8}) {
        std::FILE* out = std::fopen(P("parts").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // Filled without a lock, so this relies on the callback never running on two threads at
        // once. It must hear of each part once, in order.
        std::vector<std::uint64_t> told;
        std::string reason;
        EXPECT_EQ(
            PartWriter::Write(
                out, kParts, Maker(), [&](std::uint64_t p) { told.push_back(p); }, reason, threads),
            PartWriter::Outcome::Written)
            << threads << " threads: " << reason;
        std::fclose(out);
        std::ifstream in(P("parts"), std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        // Compared as a bool so that a failure prints the sizes, not the whole contents.
        EXPECT_TRUE(got.str() == expected)
            << threads << " threads: " << got.str().size() << " bytes, not " << expected.size();
        ASSERT_EQ(told.size(), kParts) << threads << " threads";
        for (std::uint64_t p = 0; p < kParts; ++p) EXPECT_EQ(told[p], p);
        // The space reserved ahead of the writes is not left past the end.
        struct stat st {};
        ASSERT_EQ(stat(P("parts").c_str(), &st), 0);
        // st_blocks counts units of 512 bytes actually allocated, which the file's length would
        // not show. One MiB is allowed for the file system's own rounding.
        EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, expected.size() + (1 << 20));

        // Read back at offsets, as several threads read one file.
        const FileAtOffsets file(P("parts"));
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file.size(), expected.size());
        char bytes[9];
        // The last nine bytes, ending exactly at the file's end. One byte further on only eight
        // remain, and a short read must count as a failure.
        const std::uint64_t at = expected.size() - sizeof bytes;
        ASSERT_TRUE(file.ReadAt(at, bytes, sizeof bytes));
        EXPECT_EQ(std::string(bytes, sizeof bytes), expected.substr(at));
        EXPECT_FALSE(file.ReadAt(at + 1, bytes, sizeof bytes));
    }
}

TEST_F(PartWriterTest, StopsAtAPartNotMadeOrAFailedWrite) {
    for (const int threads : {0, 3}) {
        std::FILE* out = std::fopen(P("parts").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::string reason;
        EXPECT_EQ(PartWriter::Write(
                      out, 40, Maker(9), [](std::uint64_t) {}, reason, threads),
                  PartWriter::Outcome::Unmade)
            << threads << " threads";
        std::fclose(out);

        // This device opens normally but fails writes with ENOSPC, as a full disk does.
        std::FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(PartWriter::Write(
                      full, 40, Maker(), [](std::uint64_t) {}, reason, threads),
                  PartWriter::Outcome::WriteFailed)
            << threads << " threads";
        EXPECT_EQ(reason, std::strerror(ENOSPC));
        std::fclose(full);
    }
}

// A path is resolved against the working folder without looking at the disk, as Windows resolves
// one, whether or not what it names exists.
TEST(FullPathTest, ResolvesAgainstTheWorkingFolderWithoutTheDisk) {
    const std::string here = fs::current_path().string();
    struct Case {
        std::string path, full;
    };
    // Dots and doubled slashes are folded in the text alone: "gone/.." cancels out though no such
    // folder exists. An absolute path ignores the working folder, and an empty one stays empty
    // instead of becoming that folder.
    const Case cases[] = {
        {"trace.csv", here + "/trace.csv"},
        {"no-such-folder/./gone/../trace.csv", here + "/no-such-folder/trace.csv"},
        {"/no-such-folder/../tmp//trace.csv", "/tmp/trace.csv"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << "'" << c.path << "'";
}

}  // namespace
}  // namespace atshost
