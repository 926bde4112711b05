// The hosts' sound rules: one slot's values frame after frame, and what each host does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/hosts/SoundModel.h"

namespace atshost {
namespace {

constexpr int kSlot = 5;

struct Case {
    const char* name;
    SoundRule rule;
    std::vector<std::int32_t> values;  // what the plug-in leaves in the slot, frame by frame
    std::vector<std::string> actions;  // what the host does on each frame, "" for nothing
};

const Case kCases[] = {
    {"bve4: a first-frame 0 starts a loop", SoundRule::EveryFrame, {0, 2, 2}, {"loop", "", ""}},
    {"openbve: a first-frame 0 is no change",
     SoundRule::OnChange,
     {0, 2, 2},
     {"0 unchanged: no loop", "", ""}},
    {"openbve: a loop's command while the sound played once plays only sets its volume",
     SoundRule::OnChange,
     {1, -5000, 0, -10000, 0},
     {"once", "volume 0.5 of once", "volume 1 of once", "stop", "loop"}},
    {"openbve: a 1 over a loop plays a second sound, and a stop reaches only that one",
     SoundRule::OnChange,
     {-5000, 1, -10000, -10000},
     {"loop 0.5", "once, loop plays on", "stop", ""}},
    {"bve4: a 1 left in place plays on every frame",
     SoundRule::EveryFrame,
     {1, 1, 2},
     {"once", "once", ""}},
    {"openbve: a 1 written again plays again (the host set it back to 2)",
     SoundRule::OnChange,
     {1, 1, 2},
     {"once", "once", ""}},
    {"bve4: stop only stops what plays",
     SoundRule::EveryFrame,
     {-10000, 0, 2, -10000, -10000},
     {"", "loop", "", "stop", ""}},
    {"bve4: a loop runs on until stopped",
     SoundRule::EveryFrame,
     {0, 0, 2, 0},
     {"loop", "", "", ""}},
    {"openbve: loops at a volume",
     SoundRule::OnChange,
     {-5000, -2500, -2500, 0, -9999, -10000},
     {"loop 0.5", "volume 0.75", "", "volume 1", "volume 0.0001", "stop"}},
    {"bve4: -9999 to -1 are no commands",
     SoundRule::EveryFrame,
     {-5000, -5000, 2},
     {"value -5000", "", ""}},
    {"openbve: an unknown value is told once",
     SoundRule::OnChange,
     {7, 7, 2, 7},
     {"value 7", "", "", "value 7"}},
    {"bve4: play once ends a loop",
     SoundRule::EveryFrame,
     {0, 1, 2, 0},
     {"loop", "once", "", "loop"}},
};

std::string Actions(SoundModel& model, std::int32_t* sound,
                    Compared compared = Compared::NotCompared) {
    SoundEvent events[ats::kHostArraySize];
    const int n = model.Read(sound, events, compared);
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (events[i].slot != kSlot) continue;
        char word[32];
        FormatSoundEvent(events[i], word, sizeof word);
        text += word;
    }
    return text;
}

// Each case read as the run reads it, with its own comparison of the array against the last
// frame's end (which does not see what the host wrote back in between), and without.
TEST(SoundModel, EachRuleFrameByFrame) {
    for (const bool runCompares : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (runCompares ? ", compared by the run" : ""));
            SoundModel model(c.rule, {});
            std::int32_t sound[ats::kHostArraySize] = {};
            std::int32_t lastFrame[ats::kHostArraySize] = {};  // the host's arrays start at zero
            // The other slots hold a steady 2, so that only the slot under test acts.
            for (std::int32_t& v : sound) v = 2;
            for (std::size_t f = 0; f < c.values.size(); ++f) {
                model.WriteBack(sound);
                sound[kSlot] = c.values[f];
                Compared compared = Compared::NotCompared;
                if (runCompares) {
                    const bool same = std::equal(std::begin(sound), std::end(sound), lastFrame);
                    compared = same ? Compared::Same : Compared::Changed;
                }
                std::copy(std::begin(sound), std::end(sound), lastFrame);
                EXPECT_EQ(Actions(model, sound, compared), c.actions[f]) << "frame " << f + 1;
            }
        }
    }
}

TEST(SoundModel, OnChangeSetsAPlayedOnceSlotBackBeforeTheNextFrame) {
    SoundModel model(SoundRule::OnChange, {});
    std::int32_t sound[ats::kHostArraySize] = {};
    sound[kSlot] = 1;
    EXPECT_EQ(Actions(model, sound), "once");
    EXPECT_EQ(sound[kSlot], 1);  // the frame's own value stays for the trace and expectations
    model.WriteBack(sound);
    EXPECT_EQ(sound[kSlot], 2);

    SoundModel bve4(SoundRule::EveryFrame, {});
    SoundEvent events[ats::kHostArraySize];
    sound[kSlot] = 1;
    bve4.Read(sound, events);
    bve4.WriteBack(sound);
    EXPECT_EQ(sound[kSlot], 1);
}

TEST(SoundModel, EveryFrameStartsEveryZeroSlotOnTheFirstFrame) {
    // The host's array starts at zero, so a slot the plug-in never writes loops as well.
    SoundModel model(SoundRule::EveryFrame, {});
    std::int32_t sound[ats::kHostArraySize] = {};
    SoundEvent events[ats::kHostArraySize];
    EXPECT_EQ(model.Read(sound, events), ats::kHostArraySize);
    EXPECT_EQ(model.Read(sound, events), 0);
}

TEST(SoundModel, OnlySlotsWithASoundPlay) {
    bool defined[ats::kHostArraySize] = {};
    defined[kSlot] = true;
    for (const SoundRule rule : {SoundRule::EveryFrame, SoundRule::OnChange}) {
        SCOPED_TRACE(rule == SoundRule::EveryFrame ? "bve4" : "openbve");
        SoundModel model(rule, {.defined = defined});
        std::int32_t sound[ats::kHostArraySize] = {};
        SoundEvent events[ats::kHostArraySize];
        // The first frame's zeros: only the slot with a sound loops (bve4) or stays silent.
        const int first = model.Read(sound, events);
        ASSERT_EQ(first, 1);
        EXPECT_EQ(events[0].slot, kSlot);
        // A command on a slot without one plays nothing, once per change; a 1 there is still set
        // back to 2 by openBVE.
        sound[kSlot + 1] = 1;
        ASSERT_EQ(model.Read(sound, events), 1);
        EXPECT_EQ(events[0].action, SoundAction::NoSound);
        model.WriteBack(sound);
        EXPECT_EQ(sound[kSlot + 1], rule == SoundRule::OnChange ? 2 : 1);
        sound[kSlot + 1] = -10000;
        EXPECT_EQ(model.Read(sound, events), 0);
    }
}

TEST(SoundModel, IgnoredValueLeavesTheSlotAsItWas) {
    constexpr std::int32_t kMarker = 0x5EEDF00D;
    SoundModel model(SoundRule::OnChange, {.hasIgnored = true, .ignored = kMarker});
    std::int32_t sound[ats::kHostArraySize] = {};
    for (std::int32_t& v : sound) v = kMarker;
    sound[kSlot] = -5000;
    EXPECT_EQ(Actions(model, sound), "loop 0.5");
    sound[kSlot] = kMarker;
    EXPECT_EQ(Actions(model, sound), "");
    sound[kSlot] = -5000;
    EXPECT_EQ(Actions(model, sound), "");

    // A 1 read is set back to 2 only where the array does not hold the ignored value.
    sound[kSlot] = 1;
    EXPECT_EQ(Actions(model, sound), "once, loop plays on");
    sound[kSlot] = kMarker;
    model.WriteBack(sound);
    EXPECT_EQ(sound[kSlot], kMarker);
}

}  // namespace
}  // namespace atshost
