// Reading scenario files: every statement form, and a FILE:LINE message for every fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/Scenario.h"

namespace atshost {
namespace {

Scenario Parse(const std::string& text) {
    Scenario s;
    std::string error;
    EXPECT_TRUE(ParseScenario(text, "t.scenario", s, error)) << error;
    return s;
}

TEST(ScenarioTest, ReadsEveryStatementWithItsArguments) {
    const Scenario s = Parse(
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
    ASSERT_EQ(s.statements.size(), 10u);
    EXPECT_EQ(s.statements[0].op, Op::Load);
    EXPECT_EQ(s.statements[0].line, 3);
    EXPECT_EQ(s.statements[1].args[0], 8);
    EXPECT_EQ(s.statements[1].args[4], 4);
    EXPECT_EQ(s.statements[2].args[0], 2);
    EXPECT_EQ(s.statements[3].args[0], -7);
    EXPECT_EQ(s.statements[4].op, Op::KeyPress);
    EXPECT_EQ(s.statements[4].args[0], 10);
    EXPECT_EQ(s.statements[5].op, Op::DoorClose);
    EXPECT_EQ(s.statements[6].args[3], 16);
    EXPECT_TRUE(std::isnan(s.statements[7].speedFrom));
    EXPECT_EQ(s.statements[7].args[0], -5);
    EXPECT_EQ(s.frameCount, 6u);
    const Statement& e = s.statements[9];
    ASSERT_EQ(e.expectations.size(), 4u);
    EXPECT_EQ(e.expectations[0].what, Expected::Panel);
    EXPECT_EQ(e.expectations[0].slot, 11);
    EXPECT_EQ(e.expectations[1].value, -10000);
    EXPECT_EQ(e.expectations[3].value, 0x20000);
}

TEST(ScenarioTest, SpeedsRoundToTheNearestFloat) {
    const Scenario s = Parse(
        "frame 0 131.99998474121094\nframe 0 132\nframe 0 -inf\nframe 0 39.999996185302734\n");
    EXPECT_EQ(s.statements[0].speedFrom, std::nextafter(132.0f, 0.0f));
    EXPECT_EQ(s.statements[1].speedFrom, 132.0f);
    EXPECT_EQ(s.statements[2].speedFrom, -INFINITY);
    EXPECT_EQ(s.statements[3].speedFrom, std::nextafter(40.0f, 0.0f));
}

TEST(ScenarioTest, FramesStatementsStepAndRamp) {
    const Scenario s = Parse("frames 2147483000 2147483647 100 0 100\nframes 5 5 1\n");
    const Statement& f = s.statements[0];
    ASSERT_EQ(FramesIn(f), 7u);
    EXPECT_EQ(FrameTime(f, 6), 2147483600);
    EXPECT_EQ(FrameSpeed(f, 0, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(FrameSpeed(f, 6, 0.0f), 600.0f / 647.0f * 100.0f);
    EXPECT_EQ(FramesIn(s.statements[1]), 1u);
    EXPECT_EQ(FrameSpeed(s.statements[1], 0, 33.0f), 33.0f);  // no speed: the last one goes on
}

struct BadCase {
    const char* text;
    const char* error;
};

// Names the case in test output instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const BadCase& c) {
    std::string line(c.text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return out << line;
}

class BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, StopsWithFileLineAndWhatIsWrong) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(GetParam().text, "bad.scenario", s, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadScenarioTest,
    ::testing::Values(
        BadCase{"load\nfly 3\n", "bad.scenario:2: unknown statement 'fly'"},
        BadCase{"power x\n", "bad.scenario:1: bad number 'x': expected a 32-bit integer"},
        BadCase{"power 2147483648\n",
                "bad.scenario:1: bad number '2147483648': expected a 32-bit integer"},
        BadCase{"power -2147483649\n",
                "bad.scenario:1: bad number '-2147483649': expected a 32-bit integer"},
        BadCase{"\n\nbrake\n", "bad.scenario:3: missing argument: brake N"},
        BadCase{"load now\n", "bad.scenario:1: unexpected 'now': load"},
        BadCase{"key hold 3\n",
                "bad.scenario:1: bad key action 'hold': expected down, up or press"},
        BadCase{"door ajar\n", "bad.scenario:1: bad door action 'ajar': expected open or close"},
        BadCase{"frame 0 fast\n",
                "bad.scenario:1: bad speed 'fast': expected a decimal number of km/h, nan, inf "
                "or -inf"},
        BadCase{"frame 0 1e60\n",
                "bad.scenario:1: bad speed '1e60': expected a decimal number of km/h, nan, inf "
                "or -inf"},
        BadCase{"frames 0 10 0\n", "bad.scenario:1: bad step 0: it must be above 0"},
        BadCase{"frames 10 0 1\n", "bad.scenario:1: the last time lies before the first"},
        BadCase{"expect\n", "bad.scenario:1: missing argument: expect NAME=VALUE ..."},
        BadCase{"expect brake\n", "bad.scenario:1: bad expectation 'brake': expected NAME=VALUE"},
        BadCase{"expect speed=3\n",
                "bad.scenario:1: unknown name 'speed': expected brake, power, reverser, "
                "panel[I], sound[I] or version"},
        BadCase{"expect panel[256]=1\n",
                "bad.scenario:1: bad slot in 'panel[256]=1': expected 0 to 255"},
        BadCase{"expect sound[-1]=1\n",
                "bad.scenario:1: bad slot in 'sound[-1]=1': expected 0 to 255"},
        BadCase{"expect brake=1.5\n",
                "bad.scenario:1: bad expected value '1.5': expected a 32-bit integer"},
        BadCase{"start sideways\n",
                "bad.scenario:1: bad handle position 'sideways': expected a 32-bit integer"}));

}  // namespace
}  // namespace atshost
