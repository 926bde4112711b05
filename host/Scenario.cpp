/*
 * Turns scenario text into a list of statements and works out which frames a statement plays.
 * ParseScenario cuts the text into lines, drops comments, splits the rest with Words and hands the
 * words to a Parser, which fills one Statement a line and checks the arguments as it reads them.
 * The first fault ends the parse with a message naming file and line. FramesIn, FrameTime and
 * FrameSpeed derive the number, times and speeds of frames from the parsed numbers on demand, so
 * no list of frames is stored; they rely on the range checks made while parsing.
 */
#include "host/Scenario.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "plugin/HostRecords.h"

namespace atshost {

namespace {

// The words are views into the line, so they hold only as long as the scenario text does. A
// carriage return counts as a blank, which lets files with Windows line ends parse like the
// others.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Reads an optional sign, then decimal digits or 0x and hex digits, and must use up the whole
// word; value is written only on success. The magnitude is read unsigned, so a second sign, as in
// --5, is refused.
bool ParseInt(std::string_view word, std::int32_t& value) {
    bool negative = false;
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    // The negative side reaches one further: -2147483648 passes, while 2147483648 does not. Hex is
    // held to the same limits, so 0xFFFFFFFF (4294967295) is refused rather than read as -1.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    if (magnitude > limit) return false;
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

// A decimal to the nearest 32-bit float, or nan, inf, -inf.
bool ParseSpeed(std::string_view word, float& value) {
    if (word == "nan") {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (word == "inf" || word == "+inf") {
        value = std::numeric_limits<float>::infinity();
        return true;
    }
    if (word == "-inf") {
        value = -std::numeric_limits<float>::infinity();
        return true;
    }
    std::string_view digits = word;
    // from_chars takes a leading minus but no plus.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::general);
    // A decimal too large for a float is a fault in the scenario, not an infinity.
    return ec == std::errc() && end == digits.data() + digits.size();
}

// Reads the words of one statement at a time. It refers to the caller's file name and error
// string, so both must outlive it, and its methods return false only after Fail has written the
// message.
struct Parser {
    const std::string& fileName;
    int line = 0;
    std::string& error;

    bool Fail(const std::string& what) {
        error = fileName + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool Int(std::string_view word, std::int32_t& value, const char* what) {
        if (ParseInt(word, value)) return true;
        return Fail(std::string("bad ") + what + " '" + std::string(word) +
                    "': expected a 32-bit integer");
    }

    bool Speed(std::string_view word, float& value) {
        if (ParseSpeed(word, value)) return true;
        return Fail("bad speed '" + std::string(word) +
                    "': expected a decimal number of km/h, nan, inf or -inf");
    }

    // The verb is word 0, so w must not be empty: the unsigned size less 1 would wrap around. For
    // "horn 1 2" the two arguments exceed the one allowed, and w[2], the first word too many, is
    // named.
    bool Count(const std::vector<std::string_view>& w, std::size_t least, std::size_t most,
               const char* usage) {
        if (w.size() - 1 < least) return Fail(std::string("missing argument: ") + usage);
        if (w.size() - 1 > most) {
            return Fail("unexpected '" + std::string(w[most + 1]) + "': " + usage);
        }
        return true;
    }

    bool Expect(std::string_view word, Expectation& e) {
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == word.size()) {
            return Fail("bad expectation '" + std::string(word) + "': expected NAME=VALUE");
        }
        std::string_view name = word.substr(0, eq);
        e.text = std::string(word);
        if (name == "brake") {
            e.what = Expected::Brake;
        } else if (name == "power") {
            e.what = Expected::Power;
        } else if (name == "reverser") {
            e.what = Expected::Reverser;
        } else if (name == "version") {
            e.what = Expected::Version;
        } else if ((name.starts_with("panel[") || name.starts_with("sound[")) &&
                   name.ends_with("]")) {
            e.what = name[0] == 'p' ? Expected::Panel : Expected::Sound;
            // Both prefixes are 6 characters long and the closing bracket is 1: panel[12] has 9,
            // so 2 characters from position 6 give 12. An empty index fails in ParseInt.
            std::string_view index = name.substr(6, name.size() - 7);
            std::int32_t slot = -1;
            if (!ParseInt(index, slot) || slot < 0 || slot >= ats::kHostArraySize) {
                return Fail("bad slot in '" + std::string(word) + "': expected 0 to 255");
            }
            e.slot = slot;
        } else {
            return Fail("unknown name '" + std::string(name) +
                        "': expected brake, power, reverser, panel[I], sound[I] or version");
        }
        return Int(word.substr(eq + 1), e.value, "expected value");
    }

    bool Statement(const std::vector<std::string_view>& w, atshost::Statement& s) {
        const std::string_view verb = w[0];
        // Reads up to n integers, from the given word on, into s.args starting at 0. It stops
        // quietly where the words end, so numbers left out, as in "vehicle 8", stay at their
        // initial zero; Count has to run first to catch too few or too many words.
        auto ints = [&](std::size_t from, std::size_t n, const char* what) {
            for (std::size_t i = 0; i < n && from + i < w.size(); ++i) {
                if (!Int(w[from + i], s.args[i], what)) return false;
            }
            return true;
        };
        if (verb == "load" || verb == "dispose" || verb == "reload" || verb == "version") {
            s.op = verb == "load"      ? Op::Load
                   : verb == "dispose" ? Op::Dispose
                   : verb == "reload"  ? Op::Reload
                                       : Op::Version;
            return Count(w, 0, 0, std::string(verb).c_str());
        }
        if (verb == "vehicle") {
            s.op = Op::Vehicle;
            return Count(w, 1, 5, "vehicle N [A B C D]") && ints(1, 5, "number");
        }
        if (verb == "start" || verb == "initialize") {
            s.op = Op::Start;
            if (!Count(w, 1, 1, "start service|emergency|removed|N")) return false;
            if (w[1] == "service") return (s.args[0] = 0, true);
            if (w[1] == "emergency") return (s.args[0] = 1, true);
            if (w[1] == "removed") return (s.args[0] = 2, true);
            return Int(w[1], s.args[0], "handle position");
        }
        if (verb == "power" || verb == "brake" || verb == "reverser" || verb == "horn" ||
            verb == "signal") {
            s.op = verb == "power"      ? Op::Power
                   : verb == "brake"    ? Op::Brake
                   : verb == "reverser" ? Op::Reverser
                   : verb == "horn"     ? Op::Horn
                                        : Op::Signal;
            const std::string usage = std::string(verb) + " N";
            return Count(w, 1, 1, usage.c_str()) && ints(1, 1, "number");
        }
        if (verb == "key") {
            if (!Count(w, 2, 2, "key down|up|press K")) return false;
            if (w[1] == "down") {
                s.op = Op::KeyDown;
            } else if (w[1] == "up") {
                s.op = Op::KeyUp;
            } else if (w[1] == "press") {
                s.op = Op::KeyPress;
            } else {
                return Fail("bad key action '" + std::string(w[1]) +
                            "': expected down, up or press");
            }
            return Int(w[2], s.args[0], "key code");
        }
        if (verb == "door" || verb == "doors") {
            if (!Count(w, 1, 1, "door open|close")) return false;
            if (w[1] == "open") return (s.op = Op::DoorOpen, true);
            if (w[1] == "close" || w[1] == "closed") return (s.op = Op::DoorClose, true);
            return Fail("bad door action '" + std::string(w[1]) + "': expected open or close");
        }
        if (verb == "beacon") {
            s.op = Op::Beacon;
            return Count(w, 4, 4, "beacon A B C D") && ints(1, 4, "number");
        }
        if (verb == "frame") {
            s.op = Op::Frame;
            if (!Count(w, 1, 2, "frame T [V]") || !Int(w[1], s.args[0], "time")) return false;
            s.hasSpeed = w.size() > 2;
            return !s.hasSpeed || Speed(w[2], s.speedFrom);
        }
        if (verb == "frames") {
            s.op = Op::Frames;
            if (!Count(w, 3, 5, "frames T1 T2 STEP [V1 [V2]]") || !ints(1, 3, "time")) return false;
            // FramesIn divides by the step and counts on T2 not lying before T1; equal times are
            // allowed and give one frame.
            if (s.args[2] <= 0)
                return Fail("bad step " + std::to_string(s.args[2]) + ": it must be above 0");
            if (s.args[1] < s.args[0]) return Fail("the last time lies before the first");
            s.hasSpeed = w.size() > 4;
            s.ramp = w.size() > 5;
            if (s.hasSpeed && !Speed(w[4], s.speedFrom)) return false;
            s.speedTo = s.speedFrom;
            return !s.ramp || Speed(w[5], s.speedTo);
        }
        if (verb == "expect") {
            s.op = Op::Expect;
            if (!Count(w, 1, 1000, "expect NAME=VALUE ...")) return false;
            for (std::size_t i = 1; i < w.size(); ++i) {
                Expectation e;
                if (!Expect(w[i], e)) return false;
                s.expectations.push_back(e);
            }
            return true;
        }
        return Fail("unknown statement '" + std::string(verb) + "'");
    }
};

}  // namespace

// The frame at T1 is the added 1: "frames 0 100 30" gives 100 / 30 = 3, plus 1, so 4 frames at 0,
// 30, 60 and 90. T2 itself is played only when the step divides the span. The span is taken in 64
// bits because two 32-bit times can lie up to 4294967295 apart.
std::uint64_t FramesIn(const Statement& s) {
    if (s.op == Op::Frame) return 1;
    if (s.op != Op::Frames) return 0;
    const std::int64_t span = static_cast<std::int64_t>(s.args[1]) - s.args[0];
    return static_cast<std::uint64_t>(span / s.args[2]) + 1;
}

// k must be below FramesIn(s); the time then lies between T1 and T2 and fits 32 bits, though the
// product may need 64. A single frame statement has a step of 0 and only k = 0, so its time is T.
std::int32_t FrameTime(const Statement& s, std::uint64_t k) {
    return static_cast<std::int32_t>(s.args[0] + static_cast<std::int64_t>(k) * s.args[2]);
}

// The ramp follows time, not the frame number: in "frames 0 100 30 0 50" the last frame, at 90, is
// 0.9 of the way and gets 45, so 50 is not reached.
float FrameSpeed(const Statement& s, std::uint64_t k, float lastSpeed) {
    if (!s.hasSpeed) return lastSpeed;
    // Equal times would make the fraction below 0 / 0.
    if (!s.ramp || s.args[1] == s.args[0]) return s.speedFrom;
    // In double, with IEEE arithmetic on both builds, so the two builds ramp identically.
    const double fraction =
        static_cast<double>(FrameTime(s, k) - static_cast<std::int64_t>(s.args[0])) /
        (static_cast<double>(s.args[1]) - s.args[0]);
    return static_cast<float>(s.speedFrom +
                              (static_cast<double>(s.speedTo) - s.speedFrom) * fraction);
}

// On a fault the scenario keeps the statements read before it, so use it only when true is
// returned; error is not touched on success.
bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& scenario,
                   std::string& error) {
    scenario = Scenario{};
    scenario.fileName = fileName;
    Parser parser{fileName, 0, error};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++parser.line;
        std::string_view line = text.substr(start, end - start);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        // Checked after the comment is cut off, so a NUL byte inside a comment passes.
        if (line.find('\0') != std::string_view::npos) return parser.Fail("a NUL byte in the line");
        const auto words = Words(line);
        if (!words.empty()) {
            Statement s{};
            s.line = parser.line;
            if (!parser.Statement(words, s)) return false;
            scenario.frameCount += FramesIn(s);
            scenario.statements.push_back(std::move(s));
        }
        // Ends the loop after the last line, with or without a newline behind it; text that ends
        // in a newline gives one more, empty line, which adds nothing.
        if (end == text.size()) break;
        start = end + 1;
    }
    return true;
}

}  // namespace atshost
