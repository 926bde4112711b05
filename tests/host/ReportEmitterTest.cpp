// The emitter of the CI reports: each layout the reports use, empty containers, and text of any
// bytes coming out as well-formed JSON and XML.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/outputs/ReportEmitter.h"

namespace atshost {
namespace {

// What write puts in a file through an emitter, read back.
template <typename Write>
std::string Written(Write write) {
    // A temporary file has no name to clean up and is deleted when closed.
    std::FILE* f = std::tmpfile();
    write(f);
    // The position after writing is the length, since the file began empty.
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    // C streams need a reposition between writing and reading.
    std::rewind(f);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    return text;
}

TEST(JsonEmitter, LaysOutEachContainerAsAsked) {
    const std::string text = Written([](std::FILE* f) {
        JsonEmitter j(f);
        // The first number indents the items, the second the closing bracket: here 2 and 0, for
        // the array below 4 and 2.
        j.Object(JsonEmitter::Lines(2, 0));
        j.Key("n").Int(-3);
        j.Key("items").Array(JsonEmitter::Lines(4, 2));
        // Without Lines a container stays on one line, its items parted by a comma and a space.
        j.Object();
        // The largest 64-bit unsigned value, which no signed type of that width holds.
        j.Key("a").Unsigned(18446744073709551615ull);
        j.Key("b").Bool(false);
        // Break moves just this item to a new line, indented by six; "d" follows "c" on the same
        // line.
        j.Break(6).Key("c").Array();
        j.String("x");
        j.String("y");
        j.End();
        // Items go on their own lines, but the bracket closes right after the last one, as in
        // "1]".
        j.Key("d").Array(JsonEmitter::Lines(8, JsonEmitter::kRightAfter));
        j.Object();
        j.End();
        j.Int(1);
        j.End();
        j.End();
        j.End();
        // An empty array is written as [] even when lines are asked for.
        j.Key("none").Array(JsonEmitter::Lines(4, 2));
        j.End();
        j.End();
        EXPECT_TRUE(j.Finish());
    });
    EXPECT_EQ(text,
              "{\n"
              "  \"n\": -3,\n"
              "  \"items\": [\n"
              "    {\"a\": 18446744073709551615, \"b\": false,\n"
              "      \"c\": [\"x\", \"y\"], \"d\": [\n"
              "        {},\n"
              "        1]}\n"
              "  ],\n"
              "  \"none\": []\n"
              "}\n");
}

TEST(JsonEmitter, EscapesAnyText) {
    const std::string text = Written([](std::FILE* f) {
        JsonEmitter j(f);
        j.Object();
        j.Key("k\"\\").String(std::string("a\nb\x01\t\xE8\xB5\xB7", 8));
        j.End();
        j.Finish();
    });
    EXPECT_EQ(text, "{\"k\\\"\\\\\": \"a\\nb\\u0001\\u0009\xE8\xB5\xB7\"}\n");
}

TEST(XmlEmitter, NestsOnLinesOrOnOneLine) {
    const std::string text = Written([](std::FILE* f) {
        XmlEmitter x(f);
        x.Open("suites", {{"name", "a<b"}});
        x.Open("suite", {{"n", "1"}});
        // The last argument keeps the element's children on its own line.
        x.Open("props", {}, true);
        // XML 1.0 cannot hold the character 2 even as a reference, so a question mark takes its
        // place.
        x.Empty("prop", {{"v", "\"q\" & \x02"}});
        x.Close();
        x.Open("case", {});
        // No indentation is added inside the text, since it would become part of the content.
        x.Text("failure", {{"message", "m"}}, "line 1\nline <2>\n");
        x.Close();
        // Opened and closed with nothing inside, it keeps both tags, where Empty writes a single
        // self-closing one.
        x.Open("empty", {});
        x.Close();
        x.Close();
        x.Close();
        EXPECT_TRUE(x.Finish());
    });
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<suites name=\"a&lt;b\">\n"
              "  <suite n=\"1\">\n"
              "    <props><prop v=\"&quot;q&quot; &amp; ?\"/></props>\n"
              "    <case>\n"
              "      <failure message=\"m\">line 1\nline &lt;2&gt;\n</failure>\n"
              "    </case>\n"
              "    <empty></empty>\n"
              "  </suite>\n"
              "</suites>\n");
}

}  // namespace
}  // namespace atshost
