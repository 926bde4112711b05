// The statements a recording needs, and every statement written back as a line: each reads back
// to the same bits, NaNs with payloads, minus zero and denormals among them, and the new
// statements' faults are named as the reader names every other.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/scenario/Scenario.h"
#include "host/scenario/StatementText.h"

namespace atshost {
namespace {

// Takes statements from text to memory, back to text with StatementText and into memory again, and
// requires the two sets in memory to agree bit for bit. Statements does the reading for both
// directions by parsing the text and draining a StatementStream, and Difference compares two
// results and names the first part that differs. Bits are compared, not values, because a NaN is
// unequal to itself and minus zero equals zero. The last test goes the other way and checks the
// exact messages for faulty lines.
std::vector<Statement> Statements(const std::string& text) {
    Scenario scenario;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseScenario(text, "t.scenario", scenario, errors))
        << (errors.empty() ? "" : errors[0]);
    std::vector<Statement> statements;
    StatementStream stream(scenario);
    for (Statement s; stream.Next(s);) statements.push_back(s);
    return statements;
}

// Two statements the same to the bit: what the run loop reads of them.
std::string Difference(const Statement& a, const Statement& b) {
    // An empty result means equal. The line number is left out of the comparison, as it tells
    // where a statement stood and not what it does.
    if (a.op != b.op || a.call != b.call || a.word != b.word) return "another statement";
    if (std::memcmp(a.args, b.args, sizeof a.args) != 0) return "other arguments";
    // speedTo has a meaning only in a ramp, so it is compared only there.
    if (a.hasSpeed != b.hasSpeed || a.ramp != b.ramp ||
        std::bit_cast<std::uint32_t>(a.speedFrom) != std::bit_cast<std::uint32_t>(b.speedFrom) ||
        (a.ramp &&
         std::bit_cast<std::uint32_t>(a.speedTo) != std::bit_cast<std::uint32_t>(b.speedTo))) {
        return "another speed";
    }
    // Compares the raw bytes of the whole state, so each of its fields counts without being listed
    // here, and NaNs and minus zero are told apart as well.
    if (std::memcmp(&a.state, &b.state, sizeof a.state) != 0) return "another vehicle state";
    if (a.expectations.size() != b.expectations.size()) return "other expectations";
    for (std::size_t i = 0; i < a.expectations.size(); ++i) {
        const Expectation& x = a.expectations[i];
        const Expectation& y = b.expectations[i];
        if (x.what != y.what || x.slot != y.slot || x.value != y.value) return "other values";
    }
    return a.name == b.name ? "" : "another name";
}

TEST(StatementTextTest, EveryStatementReadsBackAsItself) {
    // The input mixes spellings that have to survive the trip: words and numbers for the same
    // argument, hex, nan, -0, a denormal pressure (1e-40), and frames with a speed, a ramp or
    // neither.
    const std::vector<Statement> first = Statements(
        "host openbve\nload\nversion\nvehicle 8 5 4 7 -10\nstart service\nstart -1\n"
        "horn music\nhorn 3\npower 4\nbrake 9\nreverser -1\nkey down F\nkey up 38\n"
        "key press G\ndoor open\ndoor close\nsignal 6\nbeacon 1 -2 123.5 0x10\n"
        "beacon -16777215 0 nan -1\nreload\ndispose\nframe 16\n"
        "frame 1000 35.5 location=1234.5 bc=440 mr=780.25 er=0 bp=-0 sap=1e-40 current=-3.25\n"
        "frames 0 100 16 0 140\nframes 0 100 25\npreset panel[3]=1 sound[8]=2\narrays fresh\n"
        "expect brake=8 power=0 reverser=1 constant=2 panel[0]=1 sound[255]=-10000 "
        "version=0x20000\nexpect refused\nexpect invalid\nname panel 3 start lamp\n"
        "name sound 100 sequence 1\n");
    std::string written;
    // One line for each statement, so that position i in the second reading belongs to position i
    // in the first.
    for (const Statement& s : first) written += StatementText(s) + "\n";
    const std::vector<Statement> again = Statements(written);
    // Fatal, since the loop indexes both lists with one counter; the written text is shown because
    // it holds the line that was lost or split.
    ASSERT_EQ(first.size(), again.size()) << written;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(Difference(first[i], again[i]), "") << StatementText(first[i]);
    }
    const auto line = [](const std::string& text) { return StatementText(Statements(text)[0]); };
    // A frame is written with all seven state fields, zeros too, but without a speed when it had
    // none: adding a 0 would turn "keep the last speed" into "stop".
    EXPECT_EQ(line("frame 16\n"), "frame 16 location=0 bc=0 mr=0 er=0 bp=0 sap=0 current=0");
    // The written form is uniform and need not match the input: 0x10 becomes 16, and key code 9
    // becomes its name F.
    EXPECT_EQ(line("beacon 1 -2 123.5 0x10\n"), "beacon 1 -2 123.5 16");
    EXPECT_EQ(line("key down 9\n"), "key down F");
    EXPECT_EQ(line("start emergency\n"), "start emergency");
}

TEST(StatementTextTest, FloatsAndDoublesKeepTheirBits) {
    // NaNs with different payloads and signs, both infinities, minus zero, the smallest denormal,
    // the greatest finite float and two ordinary values, 0.1 and -123.5. They are given as bits
    // because a NaN payload cannot be written as a plain literal.
    const std::uint32_t floats[] = {0x7FC00001u, 0xFFC00000u, 0x7F800001u, 0x7F800000u,
                                    0xFF800000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu,
                                    0x3DCCCCCDu, 0xC2F70000u};
    const std::uint64_t doubles[] = {0x7FF8000000000001ull, 0xFFF0000000000000ull,
                                     0x8000000000000000ull, 0x0000000000000001ull,
                                     0x3FB999999999999Aull, 0x7FEFFFFFFFFFFFFFull};
    for (const std::uint32_t bits : floats) {
        Statement s{};
        s.op = Op::Frame;
        s.hasSpeed = true;
        // The same bits go into the speed and two state fields, so each pattern is tried both as
        // the bare number after the time and as FIELD=VALUE.
        s.speedFrom = std::bit_cast<float>(bits);
        s.state.current = std::bit_cast<float>(bits);
        s.state.brakePipePressure = std::bit_cast<float>(bits);
        const std::string line = StatementText(s);
        const std::vector<Statement> back = Statements(line + "\n");
        ASSERT_EQ(back.size(), 1u) << line;
        EXPECT_EQ(Difference(s, back[0]), "") << line;
        Statement beacon{};
        beacon.op = Op::Call;
        beacon.call = Call::Beacon;
        // The third argument of a beacon is a float kept as its bits in an integer slot. The
        // writer has to print it as a float, and comparing integers afterwards also catches a
        // changed NaN payload.
        beacon.args[2] = std::bit_cast<std::int32_t>(bits);
        const std::vector<Statement> b = Statements(StatementText(beacon) + "\n");
        EXPECT_EQ(b[0].args[2], beacon.args[2]) << StatementText(beacon);
    }
    for (const std::uint64_t bits : doubles) {
        Statement s{};
        s.op = Op::Frame;
        // location is a double, so its bits need 16 hex digits where a float needs 8; writing it
        // by way of a float would lose the lower half of 0.1.
        s.state.location = std::bit_cast<double>(bits);
        const std::string line = StatementText(s);
        const std::vector<Statement> back = Statements(line + "\n");
        ASSERT_EQ(back.size(), 1u) << line;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back[0].state.location), bits) << line;
    }
    // Finite values as the shortest decimal; the others as their bits.
    Statement s{};
    s.op = Op::Frame;
    s.hasSpeed = true;
    // Infinity is written as its bits although the reader also takes the word inf; only finite
    // values are written in decimal.
    s.speedFrom = std::numeric_limits<float>::infinity();
    s.state.location = -0.1;
    s.state.current = std::bit_cast<float>(0x7FC00001u);
    EXPECT_EQ(StatementText(s),
              "frame 0 0x7F800000 location=-0.1 bc=0 mr=0 er=0 bp=0 sap=0 current=0x7FC00001");
}

struct BadCase {
    const char* text;
    const char* error;
};

TEST(StatementTextTest, TheNewStatementsFaultsNameLineColumnAndWhat) {
    // The column differs by statement: a bad FIELD=VALUE of a frame is marked at the start of the
    // field (column 11 for mr=high), a bad expected value at the value itself (column 17 in
    // "expect constant=x"). Hex for a float or double needs its full number of digits, so 0x10 is
    // refused as the third argument of a beacon, though the fourth, an integer, takes it.
    const BadCase cases[] = {
        {"frame 0 0 speed=3\n",
         "bad.scenario:1:11: bad field 'speed=3': frame T [V] [FIELD=VALUE ...] with FIELD "
         "location, bc, mr, er, bp, sap or current"},
        {"frame 0 0 bc=1 bc=2\n", "bad.scenario:1:16: bc is given twice"},
        {"frame 0 0 mr=high\n",
         "bad.scenario:1:11: bad value 'mr=high': expected a decimal number, nan, inf, -inf or 0x "
         "and 8 hex digits (the float's bits)"},
        {"frame 0 0 location=0x7FF8\n",
         "bad.scenario:1:11: bad value 'location=0x7FF8': expected a decimal number, nan, inf, "
         "-inf or 0x and 16 hex digits (the double's bits)"},
        {"frame 0 0 bc=1e39\n",
         "bad.scenario:1:11: bad value 'bc=1e39': too large for a 32-bit float (write inf for an "
         "infinite one)"},
        {"frame 0 0x7FC0\n",
         "bad.scenario:1:9: bad speed '0x7FC0': expected a decimal number of km/h, nan, inf, -inf "
         "or 0x and 8 hex digits (the float's bits)"},
        {"preset\n", "bad.scenario:1:7: missing argument: preset panel[I]=V sound[I]=V ..."},
        {"preset brake=1 panel[300]=2\n",
         "bad.scenario:1:8: bad preset 'brake=1': expected panel[I]=V or sound[I]=V\n"
         "bad.scenario:1:22: bad slot in 'panel[300]=2': expected 0 to 255"},
        {"arrays kept\n", "bad.scenario:1:8: bad word 'kept': expected arrays fresh"},
        {"arrays\n", "bad.scenario:1:7: missing argument: arrays fresh"},
        {"beacon 1 2 0x10 4\n",
         "bad.scenario:1:12: bad value '0x10': expected a decimal number, nan, inf, -inf or 0x and "
         "8 hex digits (the float's bits)"},
        {"expect constant=x\n",
         "bad.scenario:1:17: bad expected value 'x': expected a 32-bit integer"},
    };
    for (const BadCase& c : cases) {
        // A new scenario and an empty error list for each case, so that no message or slot name
        // carries over into the next.
        Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseScenario(c.text, "bad.scenario", s, errors)) << c.text;
        std::string joined;
        for (const std::string& e : errors) joined += (joined.empty() ? "" : "\n") + e;
        EXPECT_EQ(joined, c.error) << c.text;
    }
}

}  // namespace
}  // namespace atshost
