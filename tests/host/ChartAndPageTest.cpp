// The SVG chart and the trace page as a reader meets them: slot names on the lanes, every notch
// labelled, nothing cut at the start of the run, non-finite speeds marked, clock units that suit
// the run, slots the plug-in left unwritten shown as gaps, the host's calls and the expectations;
// the page's data safe inside its script element and sized by changes, not frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/calls/Calls.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/RunOutputs.h"
#include "host/outputs/Summary.h"
#include "host/outputs/ViewerAssets.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"
#include "tests/common/QuietPlugin.h"

namespace atshost {
namespace {

namespace fs = std::filesystem;

// Writes panel[5] = 1 only on frames from `from` to before `until`, and nothing else: a lamp the
// plug-in leaves alone for part of the run.
class LateLampPlugin final : public QuietPlugin {
  public:
    explicit LateLampPlugin(int from, int until = 1 << 30) : from_(from), until_(until) {}
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                              std::int32_t*) override {
        ++frames_;
        if (frames_ >= from_ && frames_ < until_) panel[5] = 1;
        return {};
    }
    void Reload() override { frames_ = 0; }

  private:
    int from_, until_;
    int frames_ = 0;
};

// Writes each frame's number to panel[0] and its negative to panel[1]: two slots that change on
// every frame, side by side.
class CountingPlugin final : public QuietPlugin {
  public:
    ats::HandleCommand Elapse(const ats::VehicleState&, std::int32_t* panel,
                              std::int32_t*) override {
        ++frames_;
        panel[0] = frames_;
        panel[1] = -frames_;
        return {};
    }

  private:
    int frames_ = 0;
};

class ChartAndPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("atshost-chart-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        linked_.Reload();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Plays text on plugin and returns the chart (or, with html, the page) it wrote.
    std::string Play(const std::string& text, Plugin& plugin, bool html = false,
                     bool marked = false, RunReport* out = nullptr) {
        Scenario& s = scenario_;
        s = Scenario{};
        std::vector<std::string> errors;
        EXPECT_TRUE(ParseScenario(text, "t.scenario", s, errors)) << errors[0];
        RunOptions options;
        options.markUnwritten = marked;
        const fs::path file = dir_ / (html ? "t.html" : "t.svg");
        OutputFiles files;
        (html ? files.page : files.chart) = file.string();
        RunReport report;
        EXPECT_TRUE(PlayWithOutputs(s, plugin, options, files, report)) << report.error;
        if (out) *out = report;
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    fs::path dir_;
    LinkedPlugin linked_;
    Scenario scenario_;  // the last one played
};

constexpr char kDrive[] =
    "name panel 9 Low-speed notch lamp\n"
    "name sound 9 Traction ready\n"
    "load\nvehicle 8\nstart service\nbrake 0\npower 5\ndoor close\nkey press 9\n"
    "frames 0 6000 16 0 30\n"
    "expect panel[11]=1\n"
    "expect sound[9]=1\n"  // long past: fails on line 12
    "key press 0\n"
    "frames 6016 8000 16 30\n";

TEST_F(ChartAndPageTest, ChartLanesCarryNamesNotchesCallsAndExpectations) {
    RunReport report;
    const std::string svg = Play(kDrive, linked_, false, false, &report);
    EXPECT_NE(svg.find(">Low-speed notch lamp</text>"), std::string::npos);
    EXPECT_NE(svg.find(">panel[9]</text>"), std::string::npos);  // the column under the name
    EXPECT_NE(svg.find(">Traction ready</text>"), std::string::npos);
    EXPECT_NE(Summarize(scenario_, report).find("  sound[9] Traction ready: play once 1"),
              std::string::npos);
    // Every notch of the brake lane has its label, the emergency notch named as such.
    for (int notch = 0; notch <= 8; ++notch) {
        EXPECT_NE(svg.find("fill=\"#555\">" + std::to_string(notch) + "</text>"), std::string::npos)
            << notch;
    }
    EXPECT_NE(svg.find(">EB 9</text>"), std::string::npos);
    // The host's calls: keys by number and simulator name, doors, the rest.
    EXPECT_NE(svg.find("fill=\"#6a1b9a\""), std::string::npos);
    EXPECT_NE(svg.find(">load</text>"), std::string::npos);
    EXPECT_NE(svg.find("0 S press"), std::string::npos);
    // The failed expectation is red and names its line.
    EXPECT_NE(svg.find("fill=\"#d50000\">line 12</text>"), std::string::npos);
}

// A key press is labelled as one; a key down and a key up on lines of their own each by an arrow.
TEST_F(ChartAndPageTest, ChartLabelsAKeyPressAsOneAndItsHalvesApart) {
    const std::string svg = Play(
        "load\nframes 0 9984 16\nkey press 0\nframes 10000 19984 16\nkey down 7\n"
        "frames 20000 29984 16\nkey up 7\nframes 30000 40000 16\n",
        linked_);
    EXPECT_NE(svg.find(">0 S press</text>"), std::string::npos);
    EXPECT_NE(svg.find(">7 D\xE2\x86\x93</text>"), std::string::npos);
    EXPECT_NE(svg.find(">7 D\xE2\x86\x91</text>"), std::string::npos);
    EXPECT_EQ(svg.find("7 D press"), std::string::npos);
}

TEST_F(ChartAndPageTest, ChartCutsNoMarkAndKeepsLabelsApart) {
    const std::string chart = Play(kDrive, linked_);
    const std::string svg = chart.substr(chart.find(">speed (km/h)<"));  // past the legend
    // Every mark lies wholly inside the plot, the first frame's too.
    const std::regex mark(
        R"re(<(?:circle cx="(\d+)"[^>]*r="([\d.]+)"|rect x="(\d+)" y="\d+" width="7"))re");
    int marks = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator();
         ++it) {
        const auto& m = *it;
        const double left = m[1].matched ? std::stod(m[1]) - std::stod(m[2]) : std::stod(m[3]);
        EXPECT_GE(left, 210) << m[0];
        ++marks;
    }
    EXPECT_GT(marks, 3);
    // The speed lane's name ends well before its tick labels begin.
    const std::regex label(R"re(<text x="(\d+)" y="\d+" text-anchor="end">speed \(km/h\))re");
    const std::regex tick(
        R"re(<text x="(\d+)" y="[\d.]+" text-anchor="end" font-size="9" fill="#555">(\d+)</text>)re");
    std::smatch l, t;
    ASSERT_TRUE(std::regex_search(chart, l, label));
    ASSERT_TRUE(std::regex_search(chart, t, tick));
    const int tickStart = std::stoi(t[1]) - 6 * static_cast<int>(t[2].length());
    EXPECT_LT(std::stoi(l[1]), tickStart - 4);
}

TEST_F(ChartAndPageTest, ChartMarksNonFiniteSpeedsAndReadsTheClockInFittingUnits) {
    const std::string shortRun = Play(
        "load\nstart service\nframe 0 10\nframe 16 nan\n"
        "frames 32 10000 16 inf\nframes 10016 20000 16 10\n",
        linked_);
    EXPECT_EQ(Count(shortRun, "height=\"5\" fill=\"#d50000\""), 1);  // one run of columns
    EXPECT_NE(shortRun.find("run time (s)"), std::string::npos);

    struct Case {
        const char* frames;
        const char* title;
        const char* tick;
    };
    for (const Case& c :
         {Case{"frames 0 600000 1000 0\n", "run time (min:s)", ">4:00</text>"},
          Case{"frames 0 86400000 60000 0\n", "run time (h:min)", ">12:00</text>"}}) {
        linked_.Reload();
        const std::string svg = Play(std::string("load\nstart service\n") + c.frames, linked_);
        EXPECT_NE(svg.find(c.title), std::string::npos) << c.frames;
        EXPECT_NE(svg.find(c.tick), std::string::npos) << c.frames;
    }
}

TEST_F(ChartAndPageTest, ChartShowsASlotLeftUnwrittenAsAGap) {
    // Written only over the second half: marked, the first half is a gap and no lit bar.
    LateLampPlugin late(501);
    const std::string svg = Play("frames 0 16000 16 0\n", late, false, true);  // 1001 frames
    const std::regex gap(
        R"re(<rect x="(\d+)" y="\d+" width="(\d+)" height="\d+" fill="url\(#unwritten\)"/>)re");
    const std::regex lit(
        R"re(<rect x="(\d+)" y="\d+" width="(\d+)" height="\d+" fill="#f9a825"/>)re");
    std::smatch g, b;
    ASSERT_TRUE(std::regex_search(svg, g, gap));
    ASSERT_TRUE(std::regex_search(svg, b, lit));
    EXPECT_EQ(std::stoi(g[1]), 218);  // from the first column
    EXPECT_NEAR(std::stoi(g[2]), 400, 2);
    EXPECT_NEAR(std::stoi(b[1]), 218 + 400, 2);  // lit only where written
}

// The page's script names the keys and tells the calls apart by the words of the call table: its
// key names are the table's, and every call it looks for by name is a call of the table.
TEST(PageScript, KnowsTheKeysAndCallsByTheTablesNames) {
    const std::string script = kViewerScript;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, std::regex(R"re(KEY_NAMES = \[([^\]]*)\])re")))
        << "the page's script lists no KEY_NAMES";
    std::string keys;
    for (int k = 0; k < kKeyNameCount; ++k) {
        keys += std::string(k ? ", " : "") + "\"" + KeyName(k) + "\"";
    }
    EXPECT_EQ(std::regex_replace(m[1].str(), std::regex(R"(\s+)"), " "), keys);
    const std::regex named(
        R"re(c\.what [!=]== "([^"]+)"|(?:driverSeries|startsWith)\("([^"]+)"\))re");
    int looked = 0;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), named);
         it != std::sregex_iterator(); ++it, ++looked) {
        const std::string name = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        bool known = false;
        for (const CallRow& row : kCalls) {
            const std::string words = row.words;
            known = known || words == name || words.rfind(name + " ", 0) == 0;
        }
        EXPECT_TRUE(known) << "the page's script looks for a call named '" << name << "'";
    }
    EXPECT_GT(looked, 5);
}

TEST_F(ChartAndPageTest, PageDataCannotEndItsScriptEarly) {
    const std::string page = Play(
        "name panel 0 </script><script>alert(1)</script>\nload\nstart service\n"
        "frame 0 nan\nframe 16 -inf\n",
        linked_, true);
    EXPECT_EQ(Count(page, "</script>"), 2);  // the data's and the script's own
    EXPECT_NE(page.find("\\u003c/script\\u003e"), std::string::npos);
    EXPECT_NE(page.find("\"v\":[\"nan\",\"-inf\"]"), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);  // no request, ever
}

TEST_F(ChartAndPageTest, PageGrowsWithChangesNotFrames) {
    const std::string drive = "load\nvehicle 8\nstart service\nkey press 9\ndoor close\npower 4\n";
    const std::string minute = Play(drive + "frames 0 60000 16 80\n", linked_, true);
    linked_.Reload();
    const std::string hour = Play(drive + "frames 0 3600000 16 80\n", linked_, true);
    // Sixty times the frames, and hardly any larger.
    EXPECT_LT(hour.size(), minute.size() + 2000);
}

// The page's series wait in a scratch file beside it while the run plays, a block at a time, and
// are put back together in order; the scratch file is gone once the page is written.
TEST_F(ChartAndPageTest, PageKeepsLongSeriesWholeAndInOrder) {
    constexpr int kFrames = 20000;  // some hundred kilobytes of series, many blocks each
    CountingPlugin counting;
    const std::string page =
        Play("frames 0 " + std::to_string(16 * (kFrames - 1)) + " 16 0 100\n", counting, true);
    std::string frames = "0", up = "0", down = "0";
    for (int i = 1; i <= kFrames; ++i) {
        frames += ",1";
        up += "," + std::to_string(i);
        down += "," + std::to_string(-i);
    }
    EXPECT_NE(page.find("\"index\":0,\"name\":\"\",\"changes\":{\"f\":[" + frames + "],\"v\":[" +
                        up + "]}"),
              std::string::npos);
    EXPECT_NE(page.find("\"index\":1,\"name\":\"\",\"changes\":{\"f\":[" + frames + "],\"v\":[" +
                        down + "]}"),
              std::string::npos);
    EXPECT_NE(page.find("\"speed\":{\"f\":[" + frames.substr(2) + "],"), std::string::npos);
    EXPECT_NE(page.rfind("</html>\n"), std::string::npos);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
        left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"t.html"});
}

TEST_F(ChartAndPageTest, PageWithNowhereToKeepItsDataStopsTheRun) {
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseScenario("load\nframe 0 0\n", "t.scenario", scenario_, errors));
    OutputFiles files;
    files.page = (dir_ / "gone" / "t.html").string();
    RunReport report;
    EXPECT_FALSE(PlayWithOutputs(scenario_, linked_, {}, files, report));
    EXPECT_NE(report.error.find("t.html"), std::string::npos) << report.error;
    EXPECT_EQ(report.frames, 0u);  // before the first call
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(ChartAndPageTest, PageRecordsUnwrittenSlotsAsGaps) {
    LateLampPlugin late(3, 5);
    const std::string page = Play("frames 0 80 16 0\n", late, true, true);
    // panel[5]: nothing before frame 3, 1 on frames 3 and 4, nothing from frame 5.
    EXPECT_NE(page.find("\"index\":5,\"name\":\"\",\"changes\":{\"f\":[3,2],\"v\":[1,null]}"),
              std::string::npos);
    // Not marked, the host's array keeps the 1; before the first frame it held 0.
    LateLampPlugin again(3, 5);
    const std::string plain = Play("frames 0 80 16 0\n", again, true, false);
    EXPECT_NE(plain.find("\"index\":5,\"name\":\"\",\"changes\":{\"f\":[0,3],\"v\":[0,1]}"),
              std::string::npos);
}

}  // namespace
}  // namespace atshost
