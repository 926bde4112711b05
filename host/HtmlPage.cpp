// Sections: the recorded changes (Data) · recording frames, calls and expectations · writing the
// JSON the page's script reads · the page around it.
#include "host/HtmlPage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/Files.h"
#include "host/Markup.h"
#include "host/SoundModel.h"
#include "host/ViewerAssets.h"

namespace atshost {

namespace {

// A slot the plug-in left unwritten on a frame (only with unwritten slots marked).
constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();

// Speed buckets of 64 frames, then each level eight times the one before.
constexpr std::uint64_t kFinestBucket = 64;
constexpr std::uint64_t kBucketGrowth = 8;
// The six levels have buckets of 64, 512, 4096, 32768, 262144 and 2097152 frames.
constexpr int kSpeedLevels = 6;

// A step series: values[i] holds from frames[i] until the next entry, so the two vectors must stay
// equally long.
struct Changes {
    std::vector<std::uint64_t> frames;
    std::vector<std::int64_t> values;

    // Keeps a value only when it differs from the last one kept: (1, 0), (2, 0), (3, 5) leaves
    // frames 1 and 3 with values 0 and 5. Callers can therefore hand over every frame's value
    // without checking.
    void Add(std::uint64_t frame, std::int64_t value) {
        if (!values.empty() && values.back() == value) return;
        frames.push_back(frame);
        values.push_back(value);
    }
};

// What the host did with one sound slot: on which frames, which action, in the trace's words.
struct Actions {
    // Three parallel vectors, one entry per sound event. Unlike Changes, repeats are kept, since
    // the same action twice is two events.
    std::vector<std::uint64_t> frames;
    std::vector<std::uint8_t> actions;
    std::vector<std::string> texts;
};

// NaN in both bounds marks a bucket that has had no finite speed yet; Write turns it into null.
struct Bucket {
    float lo = NAN, hi = NAN;  // over the finite speeds in the bucket
};

// How many of a statement's integers its host call takes.
int ArgumentCount(Op op) {
    switch (op) {
        case Op::Vehicle:
            return 5;
        case Op::Beacon:
            return 4;
        case Op::Start:
        case Op::Power:
        case Op::Brake:
        case Op::Reverser:
        case Op::KeyDown:
        case Op::KeyUp:
        // A key press is recorded as two calls, key down and key up, and each takes the same
        // single key.
        case Op::KeyPress:
        case Op::Horn:
        case Op::Signal:
            return 1;
        default:
            return 0;
    }
}

// The name a call has on the page, or null for a statement that gets no row. KeyPress has no name
// here either, because Call splits it before asking.
const char* CallName(Op op) {
    switch (op) {
        case Op::Load:
            return "load";
        case Op::Dispose:
            return "dispose";
        case Op::Reload:
            return "reload";
        case Op::Version:
            return "version";
        case Op::Vehicle:
            return "vehicle";
        case Op::Start:
            return "start";
        case Op::Power:
            return "power";
        case Op::Brake:
            return "brake";
        case Op::Reverser:
            return "reverser";
        case Op::KeyDown:
            return "key down";
        case Op::KeyUp:
            return "key up";
        case Op::DoorOpen:
            return "door open";
        case Op::DoorClose:
            return "door close";
        case Op::Horn:
            return "horn";
        case Op::Signal:
            return "signal";
        case Op::Beacon:
            return "beacon";
        default:
            return nullptr;
    }
}

// JSON text that may sit inside a <script> element: "<" is escaped so that no "</script>" ends
// it early, whatever a scenario names its slots.
void AppendString(std::string& out, const std::string& text) {
    out += '"';
    // The unsigned type matters: as signed chars, the bytes of UTF-8 text above 0x7F would be
    // negative and fall under the control character test. Here they pass through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void AppendInt(std::string& out, std::int64_t v) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no NUL, so the
    // end it returns bounds the text.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The shortest text that reads back as the same float, as the trace writes it; JSON has no
// non-finite numbers, so those are strings.
void AppendFloat(std::string& out, float v) {
    if (std::isnan(v)) {
        out += "\"nan\"";
    } else if (std::isinf(v)) {
        out += v > 0 ? "\"inf\"" : "\"-inf\"";
    } else {
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    }
}

// Frames as differences from the one before, which keeps dense series short.
void AppendFrames(std::string& out, const std::vector<std::uint64_t>& frames) {
    out += '[';
    // Starting from 0 makes the first number the frame itself: frames 1, 3, 10 are written as
    // [1,2,7], and a reader adds them up again.
    std::uint64_t previous = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i) out += ',';
        AppendInt(out, static_cast<std::int64_t>(frames[i] - previous));
        previous = frames[i];
    }
    out += ']';
}

// Writes the two vectors as arrays of equal length: frames 1 and 3 with values 0 and 5 give
// {"f":[1,2],"v":[0,5]}. A gap left by an unwritten slot becomes null.
void AppendChanges(std::string& out, const Changes& c) {
    out += "{\"f\":";
    AppendFrames(out, c.frames);
    out += ",\"v\":[";
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        if (i) out += ',';
        if (c.values[i] == kNoValue) {
            out += "null";
        } else {
            AppendInt(out, c.values[i]);
        }
    }
    out += "]}";
}

}  // namespace

// All that is gathered during the run, in memory until Write. The scenario is held by reference
// and the host profile by pointer, so both must outlive the recorder.
struct HtmlRecorder::Data {
    Data(const Scenario& s, bool marked, const HostProfile* h)
        : scenario(s), markUnwritten(marked), host(h) {}

    const Scenario& scenario;
    bool markUnwritten;
    const HostProfile* host;
    std::vector<Actions> actions = std::vector<Actions>(ats::kHostArraySize);
    // The index of the latest frame, 0 before the first; Call and Checked stamp their rows with
    // it.
    std::uint64_t frames = 0;

    // The clock as runs of one step: run k starts at frame runFrame[k] at runTime[k].
    std::vector<std::uint64_t> runFrame;
    // A step stays 0 until the second frame of its run sets it.
    std::vector<std::int64_t> runTime, runStep;

    std::vector<std::uint64_t> speedFrames;
    std::vector<float> speedValues;
    // The last speed as raw bits. Comparing bits lets a NaN that repeats count as unchanged, which
    // a float comparison would not, and tells -0 from 0.
    std::uint32_t lastSpeedBits = 0;
    std::vector<Bucket> levels[kSpeedLevels];

    Changes brake, power, reverser, constantSpeed;
    std::vector<Changes> slots = std::vector<Changes>(kAllSlots);
    // Whether a slot was ever touched; Write leaves out the others.
    std::vector<bool> seen = std::vector<bool>(kAllSlots, false);
    // The last frame on which each slot was touched, which Frame compares with the current index
    // to find the slots that were skipped.
    std::vector<std::uint64_t> writtenOn = std::vector<std::uint64_t>(kAllSlots, 0);
    // The slots touched on the frame before, kept up only when unwritten slots are marked.
    std::vector<std::uint16_t> writtenBefore;

    std::string calls;         // JSON rows, comma-separated
    std::string expectations;  // likewise

    // Adds a slot's value, giving it a starting point on first sight. A slot first written with 7
    // on frame 5 gets the entries (0, 0) and (5, 7) unmarked, but only (5, 7) when marked.
    void Slot(int slot, std::uint64_t frame, std::int64_t value) {
        if (!seen[slot]) {
            seen[slot] = true;
            // Before the first frame the host's arrays hold zero; marked, nothing is written yet.
            if (!markUnwritten) slots[slot].Add(0, 0);
        }
        slots[slot].Add(frame, value);
    }
};

HtmlRecorder::HtmlRecorder(const Scenario& scenario, bool markUnwritten, const HostProfile* host)
    : data_(std::make_unique<Data>(scenario, markUnwritten, host)) {}

// Defined here because the owning pointer can delete Data only where that type is complete.
HtmlRecorder::~HtmlRecorder() = default;

// Takes the frames one by one, in order and starting at index 1: the first opens a bucket on every
// level, and without one level.back() would have nothing to refer to.
void HtmlRecorder::Frame(const FrameView& f) {
    Data& d = *data_;
    d.frames = f.index;

    if (d.runFrame.empty()) {
        d.runFrame.push_back(f.index);
        d.runTime.push_back(f.time);
        d.runStep.push_back(0);
    } else {
        // Frames since the current run began. The clock is stored as straight lines: times 0, 33,
        // 66, 100 on frames 1 to 4 make a run from frame 1 with step 33, which predicts 66 for
        // frame 3 but 99 for frame 4, so a new run starts there at 100.
        const std::uint64_t into = f.index - d.runFrame.back();
        if (into == 1) {
            // The second frame of a run defines its step, so it fits by definition; the check
            // starts with the third. The subtraction is done in 64 bits so that distant times
            // cannot overflow it.
            d.runStep.back() = static_cast<std::int64_t>(f.time) - d.runTime.back();
        } else if (d.runTime.back() + static_cast<std::int64_t>(into) * d.runStep.back() !=
                   f.time) {
            d.runFrame.push_back(f.index);
            d.runTime.push_back(f.time);
            // A placeholder until the next frame sets the step; a run that ends the recording
            // after one frame keeps 0.
            d.runStep.push_back(0);
        }
    }

    std::uint32_t bits;
    std::memcpy(&bits, &f.speed, sizeof bits);
    if (d.speedFrames.empty() || bits != d.lastSpeedBits) {
        d.speedFrames.push_back(f.index);
        d.speedValues.push_back(f.speed);
        d.lastSpeedBits = bits;
    }
    std::uint64_t size = kFinestBucket;
    for (std::vector<Bucket>& level : d.levels) {
        // Index 1 opens the first bucket, and on the finest level 65 and 129 open the next two.
        // Coarser levels open theirs on the same rule with their own size.
        if ((f.index - 1) % size == 0) level.emplace_back();
        Bucket& b = level.back();
        // Infinite and NaN speeds are kept out of the bounds, where they would swallow the finite
        // range; the exact series above still has them.
        if (std::isfinite(f.speed)) {
            if (std::isnan(b.lo) || f.speed < b.lo) b.lo = f.speed;
            if (std::isnan(b.hi) || f.speed > b.hi) b.hi = f.speed;
        }
        size *= kBucketGrowth;
    }

    d.brake.Add(f.index, f.command.brake);
    d.power.Add(f.index, f.command.power);
    d.reverser.Add(f.index, f.command.reverser);
    d.constantSpeed.Add(f.index, f.command.constantSpeed);

    for (int i = 0; i < f.touchedCount; ++i) {
        d.Slot(f.touched[i], f.index, SlotValue(f, f.touched[i]));
        // Set for all touched slots before the gap check below reads it.
        d.writtenOn[f.touched[i]] = f.index;
    }
    if (d.markUnwritten) {
        // A slot written on the frame before but not on this one becomes a gap.
        for (std::uint16_t slot : d.writtenBefore) {
            // Written on frames 4 and 5 but not on 6, a slot gets its gap on frame 6. Looking one
            // frame back is enough, because a slot silent for longer already has its gap.
            if (d.writtenOn[slot] != f.index) d.Slot(slot, f.index, kNoValue);
        }
        // Replaced only after the loop, which still needs the list of the frame before.
        d.writtenBefore.assign(f.touched, f.touched + f.touchedCount);
    }
    if (d.host == nullptr) return;
    for (int i = 0; i < f.soundEventCount; ++i) {
        const SoundEvent& e = f.soundEvents[i];
        char text[32];
        FormatSoundEvent(e, text, sizeof text);
        // The event's slot counts from the first sound slot, which is why Write subtracts
        // kSoundBase before looking up the same list.
        Actions& a = d.actions[e.slot];
        a.frames.push_back(f.index);
        a.actions.push_back(static_cast<std::uint8_t>(e.action));
        a.texts.emplace_back(text);
    }
}

void HtmlRecorder::Call(const Statement& s) {
    Data& d = *data_;
    auto add = [&](const char* name) {
        if (!d.calls.empty()) d.calls += ',';
        d.calls += '[';
        AppendInt(d.calls, static_cast<std::int64_t>(d.frames));
        d.calls += ',';
        AppendString(d.calls, name);
        d.calls += ',';
        AppendInt(d.calls, s.line);
        for (int i = 0; i < ArgumentCount(s.op); ++i) {
            d.calls += ',';
            AppendInt(d.calls, s.args[i]);
        }
        d.calls += ']';
    };
    if (s.op == Op::KeyPress) {
        add("key down");
        add("key up");
    } else if (const char* name = CallName(s.op)) {
        add(name);
    }
}

// An empty failure means the expectation held. The row has the frame, line, text, then 1 and an
// empty string, or 0 and the reason prefixed with the scenario's file name and line.
void HtmlRecorder::Checked(const Statement& s, const Expectation& e, const std::string& failure) {
    Data& d = *data_;
    const bool held = failure.empty();
    if (!d.expectations.empty()) d.expectations += ',';
    d.expectations += '[';
    AppendInt(d.expectations, static_cast<std::int64_t>(d.frames));
    d.expectations += ',';
    AppendInt(d.expectations, s.line);
    d.expectations += ',';
    AppendString(d.expectations, e.text);
    d.expectations += held ? ",1," : ",0,";
    AppendString(d.expectations,
                 held ? "" : d.scenario.fileName + ":" + std::to_string(s.line) + ": " + failure);
    d.expectations += ']';
}

// Builds the whole JSON in memory, then writes the page through a temporary file. On failure it
// returns false with the reason in error, and the recorder stays unchanged.
bool HtmlRecorder::Write(const std::string& path, std::string& error) const {
    const Data& d = *data_;
    const std::string& title = d.scenario.fileName;
    std::string json = "{\"title\":";
    AppendString(json, title);
    json += ",\"frames\":";
    AppendInt(json, static_cast<std::int64_t>(d.frames));
    json += ",\"marked\":";
    json += d.markUnwritten ? "true" : "false";
    json += ",\"host\":";
    if (d.host) {
        AppendString(json, std::string(d.host->name));
    } else {
        json += "null";
    }

    json += ",\"clock\":{\"f\":";
    AppendFrames(json, d.runFrame);
    json += ",\"t\":[";
    for (std::size_t i = 0; i < d.runTime.size(); ++i) {
        if (i) json += ',';
        AppendInt(json, d.runTime[i]);
    }
    json += "],\"step\":[";
    for (std::size_t i = 0; i < d.runStep.size(); ++i) {
        if (i) json += ',';
        AppendInt(json, d.runStep[i]);
    }

    json += "]},\"speed\":{\"f\":";
    AppendFrames(json, d.speedFrames);
    json += ",\"v\":[";
    for (std::size_t i = 0; i < d.speedValues.size(); ++i) {
        if (i) json += ',';
        AppendFloat(json, d.speedValues[i]);
    }
    json += "],\"levels\":[";
    std::uint64_t size = kFinestBucket;
    // Levels can be skipped, so a flag rather than the loop index decides on the comma; the slots
    // below do the same.
    bool firstLevel = true;
    for (const std::vector<Bucket>& level : d.levels) {
        // A level is worth its bytes only while it has fewer buckets than there are changes.
        if (level.size() > 1 && level.size() < d.speedFrames.size()) {
            if (!firstLevel) json += ',';
            firstLevel = false;
            json += "{\"size\":";
            AppendInt(json, static_cast<std::int64_t>(size));
            for (const char* bound : {"lo", "hi"}) {
                json += ",\"";
                json += bound;
                json += "\":[";
                for (std::size_t i = 0; i < level.size(); ++i) {
                    if (i) json += ',';
                    const float v = bound[0] == 'l' ? level[i].lo : level[i].hi;
                    // Tested before AppendFloat, which would write the string "nan" for a bucket
                    // without finite speeds.
                    if (std::isnan(v)) {
                        json += "null";
                    } else {
                        AppendFloat(json, v);
                    }
                }
                json += ']';
            }
            json += '}';
        }
        // Grows for skipped levels too, or the sizes written would no longer match the buckets
        // Frame filled.
        size *= kBucketGrowth;
    }

    json += "]},\"brake\":";
    AppendChanges(json, d.brake);
    json += ",\"power\":";
    AppendChanges(json, d.power);
    json += ",\"reverser\":";
    AppendChanges(json, d.reverser);
    json += ",\"constantSpeed\":";
    AppendChanges(json, d.constantSpeed);

    json += ",\"slots\":[";
    bool firstSlot = true;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        // This also drops the host actions of a sound slot that was never touched.
        if (!d.seen[slot]) continue;
        if (!firstSlot) json += ',';
        firstSlot = false;
        const bool sound = slot >= kSoundBase;
        json += "{\"sound\":";
        json += sound ? "true" : "false";
        json += ",\"index\":";
        // Sound slots follow the others in one numbering, so slot kSoundBase + 3 is written as
        // sound index 3.
        AppendInt(json, sound ? slot - kSoundBase : slot);
        json += ",\"name\":";
        AppendString(json, d.scenario.slotNames[slot]);
        json += ",\"changes\":";
        AppendChanges(json, d.slots[slot]);
        if (sound && d.host) {
            // Actions are numbered as the host's sound model names them: loop, once, stop,
            // volume, not a command.
            const Actions& a = d.actions[slot - kSoundBase];
            json += ",\"host\":{\"f\":";
            AppendFrames(json, a.frames);
            json += ",\"a\":[";
            for (std::size_t i = 0; i < a.actions.size(); ++i) {
                if (i) json += ',';
                AppendInt(json, a.actions[i]);
            }
            json += "],\"t\":[";
            for (std::size_t i = 0; i < a.texts.size(); ++i) {
                if (i) json += ',';
                AppendString(json, a.texts[i]);
            }
            json += "]}";
        }
        json += '}';
    }
    json += "],\"calls\":[";
    // Call and Checked have already placed the commas between their rows.
    json += d.calls;
    json += "],\"expectations\":[";
    json += d.expectations;
    json += "]}";

    // The title element is markup, so it needs other escaping than the JSON copy of the same name.
    const std::string escapedTitle = XmlEscaped(title);

    AtomicFile out(path);
    // Returning early here or at Commit lets the destructor discard the temporary file.
    if (!out.ok()) return (error = out.error(), false);
    std::FILE* o = out.get();
    // The policy forbids every request, so the page works the same offline and leaks nothing.
    std::fputs(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<link rel=\"icon\" href=\"data:,\">\n<title>",
        o);
    std::fputs(escapedTitle.c_str(), o);
    std::fputs(" · atshost run</title>\n<style>\n", o);
    std::fputs(kViewerStyle, o);
    // The data comes before the script, because an inline script runs as soon as it is parsed and
    // could not find an element that follows it. With this type the browser does not run the JSON
    // as code.
    std::fputs("</style>\n</head>\n<body>\n<script type=\"application/json\" id=\"run-data\">", o);
    std::fwrite(json.data(), 1, json.size(), o);
    std::fputs("</script>\n<script>\n", o);
    std::fputs(kViewerScript, o);
    std::fputs("</script>\n</body>\n</html>\n", o);
    if (!out.Commit()) return (error = out.error(), false);
    return true;
}

}  // namespace atshost
