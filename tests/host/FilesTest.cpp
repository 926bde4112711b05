// A run's outputs: checked before the run, never replacing what the run reads, another output,
// or anything but a regular file, and put in place together or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/Files.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

class OutputSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "old.csv", dir_ / "link.csv");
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
    EXPECT_FALSE(outputs.Add("chart", (dir_ / "." / "t.csv").string(), partial, error));
    EXPECT_NE(error.find("the chart and the trace (" + P("t.csv") + ") would be the same file"),
              std::string::npos)
        << error;
    ASSERT_TRUE(outputs.Add("JSON report", P("old.csv"), partial, error)) << error;
    EXPECT_FALSE(outputs.Add("JUnit report", P("old.csv"), partial, error));
}

TEST_F(OutputSetTest, CommitsTogetherOrLeavesOldFilesWhole) {
    {
        OutputSet outputs;
        std::string trace, chart, error;
        ASSERT_TRUE(outputs.Add("trace", P("old.csv"), trace, error));
        ASSERT_TRUE(outputs.Add("chart", P("new.svg"), chart, error));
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
    std::ofstream(trace) << "new\n";
    outputs.Drop(chart);
    ASSERT_TRUE(outputs.Commit(error)) << error;
    EXPECT_EQ(Names(), (std::vector<std::string>{"drive.scenario", "old.csv"}));
    std::ifstream again(dir_ / "old.csv");
    std::getline(again, line);
    EXPECT_EQ(line, "new");
}

}  // namespace
}  // namespace atshost
