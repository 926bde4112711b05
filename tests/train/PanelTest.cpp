// The panel files' references to the plug-in's panel: panel2.cfg's subject grammar, function
// scripts in both notations, and what each panel reader takes from its file.
#include <gtest/gtest.h>

#include "host/train/FunctionScript.h"
#include "host/train/PanelSubject.h"
#include "host/train/Panels.h"

namespace atshost::train {
namespace {

// ParseSubject takes a subject apart into its kind, the slot after "ats" and the digit after a
// "d"; each row checks the four results together.
TEST(PanelSubject, AtsIndicesSuffixesAndUnknownNames) {
    struct Case {
        const char* written;
        SubjectKind kind;
        std::int64_t slot;
        // False where what follows "ats" gives no usable number; the slot is then 0. Subjects that
        // take no index count as parsed.
        bool parsed;
        // -1 means no digit suffix, because 0 is a digit that can be asked for, as in ats40d0.
        int digit;
    };
    // A number that parses is kept as it stands, even -1 or 300, but 99999999999 is too large for
    // 32 bits and falls back to slot 0 instead of being cut down. The 2 of doorl2 belongs to the
    // name and is no digit suffix.
    const Case cases[] = {
        {"ats12", SubjectKind::kPluginSlot, 12, true, -1},
        {"ATS12", SubjectKind::kPluginSlot, 12, true, -1},
        {"ats40d1", SubjectKind::kPluginSlot, 40, true, 1},
        {"ats40d0", SubjectKind::kPluginSlot, 40, true, 0},
        {"ats300", SubjectKind::kPluginSlot, 300, true, -1},
        {"ats-1", SubjectKind::kPluginSlot, -1, true, -1},
        {"ats1d", SubjectKind::kPluginSlot, 0, false, -1},  // "1d" is no number: slot 0
        {"atsd1", SubjectKind::kPluginSlot, 0, false, 1},
        {"atsx", SubjectKind::kPluginSlot, 0, false, -1},
        {"ats99999999999", SubjectKind::kPluginSlot, 0, false, -1},
        {"atc", SubjectKind::kAtc, kAtcSlot, true, -1},
        {"kmph", SubjectKind::kOther, 0, true, -1},
        {"kmphd1", SubjectKind::kOther, 0, true, 1},
        {"doorl2", SubjectKind::kOther, 0, true, -1},
        {"ast12", SubjectKind::kUnknown, 0, true, -1},
        {"pilotlamp", SubjectKind::kUnknown, 0, true, -1},
    };
    for (const Case& c : cases) {
        const Subject s = ParseSubject(c.written);
        EXPECT_EQ(s.kind, c.kind) << c.written;
        EXPECT_EQ(s.slot, c.slot) << c.written;
        EXPECT_EQ(s.slotParsed, c.parsed) << c.written;
        EXPECT_EQ(s.digit, c.digit) << c.written;
    }
}

TEST(FunctionScript, ConstantIndicesInBothNotations) {
    // Names match in either case and with spaces before the bracket, but as whole words, so
    // notpluginstate adds no entry and four of the five remain, in written order. The second index
    // is worked out: 2*(3+1) gives 8.
    const std::vector<ScriptSlot> infix = PluginSlotsOfInfix(
        "-0.0174533 * PluginState [ 41 ] + pluginState[2*(3+1)] + pluginstate[12.5] + "
        "notpluginstate[3] + pluginState[speed]");
    ASSERT_EQ(infix.size(), 4u);
    EXPECT_EQ(infix[0].slot, 41);
    EXPECT_EQ(infix[1].slot, 8);
    EXPECT_EQ(infix[2].slot, 12);  // rounded half to even
    // An index that depends on a variable has no slot to check; its text is kept so that it can be
    // shown.
    EXPECT_FALSE(infix[3].constant);
    EXPECT_EQ(infix[3].index, "speed");
    // A function call inside the index is not worked out, even when its arguments are constants.
    EXPECT_FALSE(PluginSlotsOfInfix("pluginState[Plus[1, 2]]")[0].constant);

    // In postfix the index is the operand before the name, and ats, in either case, means the same
    // as pluginstate.
    const std::vector<ScriptSlot> postfix = PluginSlotsOfPostfix("12 pluginstate 3 ATS + x ats");
    ASSERT_EQ(postfix.size(), 3u);
    EXPECT_EQ(postfix[0].slot, 12);
    EXPECT_EQ(postfix[1].slot, 3);
    EXPECT_FALSE(postfix[2].constant);
    double v = 0;
    // Division by zero is reported as no constant, not as a value.
    EXPECT_FALSE(ConstantValue("1/0", v));
    EXPECT_TRUE(ConstantValue("-(2 - 5) * 2", v));
    // The minus applies to the bracket first: -(2 - 5) is 3, times 2 is 6.
    EXPECT_EQ(v, 6);
}

TEST(Panels, Panel2CfgTakesFunctionsOverSubjectsAndKeepsRanges) {
    const PanelFile f = ReadPanel2Cfg("panel2.cfg",
                                      "[This]\nDaytimeImage = cab.png\n"
                                      "[Needle]\nSubject = ats10\nMinimum = -24\nMaximum = 424\n"
                                      "[PilotLamp]\nSubject = ats1\nFunction = pluginState[2]\n"
                                      "[PilotLamp]\nSubject = bogus\n"
                                      "[Timetable]\nSubject = ats3\n");
    EXPECT_TRUE(f.hasDaytimeImage);
    // Three sections name an ats subject, yet two uses come out: the first lamp's Function
    // replaces its ats1 with slot 2, and the Timetable's subject is not taken.
    ASSERT_EQ(f.uses.size(), 2u);
    EXPECT_EQ(f.uses[0].slot, 10);
    // Limits are kept as the text written in the file, not as numbers.
    EXPECT_EQ(f.uses[0].minimum, "-24");
    EXPECT_EQ(f.uses[0].maximum, "424");
    EXPECT_EQ(f.uses[0].line, 4);
    EXPECT_EQ(f.uses[1].slot, 2);
    EXPECT_EQ(f.uses[1].key, "Function");
    ASSERT_EQ(f.unknownSubjects.size(), 1u);
    EXPECT_EQ(f.unknownSubjects[0].line, 11);
    EXPECT_FALSE(ReadPanel2Cfg("panel2.cfg", "[This]\nResolution = 1024\n").hasDaytimeImage);
}

TEST(Panels, PanelCfgAnimatedAndBve5Panels) {
    const PanelFile cfg = ReadPanelCfg("panel.cfg", "[Speedometer]\nATC = atc.bmp\n");
    ASSERT_EQ(cfg.uses.size(), 1u);
    EXPECT_EQ(cfg.uses[0].kind, SubjectKind::kAtc);

    const PanelFile animated =
        ReadAnimated("a.animated",
                     "[Include]\nsub.animated\n[Object]\nStateFunction = pluginState[3]\n"
                     "TranslateXFunctionRPN = 4 pluginstate\nRotateZScript = turn.cs\n");
    // StateFunction is read as infix and the RPN key as postfix. The .cs script gives no slot and
    // is listed as unchecked instead.
    ASSERT_EQ(animated.uses.size(), 2u);
    EXPECT_EQ(animated.uses[1].slot, 4);
    ASSERT_EQ(animated.includes.size(), 1u);
    EXPECT_EQ(animated.includes[0].second, "sub.animated");
    ASSERT_EQ(animated.unchecked.size(), 1u);

    // '#' starts a comment there, and subjects other than ats<i> are not judged.
    const PanelFile bve5 =
        ReadBve5Panel("panel.txt",
                      "BveTs Instrument Panel 2.01\n[PilotLamp]\nSubject = ats7 # lamp\n"
                      "[PilotLamp]\nSubject = doorClosed\n");
    // The comment has to be cut off before the subject is parsed, or "7 # lamp" would be no
    // number. doorClosed is neither a use nor an unknown subject.
    ASSERT_EQ(bve5.uses.size(), 1u);
    EXPECT_EQ(bve5.uses[0].slot, 7);
    EXPECT_TRUE(bve5.unknownSubjects.empty());
}

}  // namespace
}  // namespace atshost::train
