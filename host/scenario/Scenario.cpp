// Sections: lines of a file or text; words and quoting; numbers; one statement from one line;
// the checking pass; the playing pass; frame times and speeds.
#include "host/scenario/Scenario.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "abi/HostRecords.h"
#include "host/hosts/HostProfile.h"
#include "host/platform/Files.h"

namespace atshost {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The statements that make no host call of their own, after those that do (kCalls).
constexpr const char* kOtherStatements[] = {"frame", "frames", "expect", "name", "host"};
// `key press K`: the key down and the key up of K, with no frame between.
constexpr std::string_view kKeyPress = "press";
constexpr const char kExpectNames[] =
    "brake, power, reverser, panel[I], sound[I] or version (or refused or invalid, alone)";
constexpr const char* kStartWords[kStartWordCount] = {"service", "emergency", "removed"};
constexpr const char* kHornWords[kHornWordCount] = {"primary", "secondary", "music"};

// ---- Lines of a file or text ----

// Hands out one line at a time, without its line break, from text or from a file read in blocks;
// only the current line is held.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    explicit LineReader(std::FILE* file) : file_(file), buffer_(kBlock) {}

    // False at the end. A line over kMaxLineBytes comes back cut there, with tooLong set.
    bool Next(std::string_view& line, bool& tooLong) {
        tooLong = false;
        if (file_ == nullptr) {
            if (at_ >= text_.size()) return false;
            std::size_t end = text_.find('\n', at_);
            if (end == std::string_view::npos) end = text_.size();
            line = text_.substr(at_, end - at_);
            at_ = end + 1;
            if (line.size() > kMaxLineBytes) {
                line = line.substr(0, kMaxLineBytes);
                tooLong = true;
            }
            return true;
        }
        line_.clear();
        bool any = false;
        for (;;) {
            if (at_ == have_) {
                have_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
                at_ = 0;
                if (have_ == 0) break;
            }
            any = true;
            const char* start = buffer_.data() + at_;
            const void* found = std::memchr(start, '\n', have_ - at_);
            const std::size_t n = found ? static_cast<const char*>(found) - start : have_ - at_;
            const std::size_t room = kMaxLineBytes - line_.size();
            if (n > room) tooLong = true;
            line_.append(start, n < room ? n : room);
            at_ += n;
            if (found) {
                ++at_;
                break;
            }
        }
        line = line_;
        return any;
    }

    bool failed() const { return file_ != nullptr && std::ferror(file_) != 0; }

  private:
    static constexpr std::size_t kBlock = 65536;
    std::string_view text_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t at_ = 0, have_ = 0;
    std::string line_;
};

// ---- Words and quoting ----

struct Word {
    std::string_view text;
    int column;  // from 1, in characters
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

void SplitWords(std::string_view line, std::vector<Word>& words) {
    words.clear();
    int column = 1;
    std::size_t i = 0;
    while (i < line.size()) {
        if (Blank(line[i])) {
            ++column;
            ++i;
            continue;
        }
        const std::size_t start = i;
        const int startColumn = column;
        for (; i < line.size() && !Blank(line[i]); ++i) {
            if (!Continuation(line[i])) ++column;
        }
        words.push_back({line.substr(start, i - start), startColumn});
    }
}

// A word as a message shows it: cut to a readable length, control bytes written out.
std::string Quote(std::string_view word) {
    std::string quoted = "'";
    std::size_t chars = 0;
    for (const char c : word) {
        if (!Continuation(c) && chars++ == kMaxQuotedChars) {
            quoted += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            quoted += "\\x";
            quoted += kHex[u >> 4];
            quoted += kHex[u & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// "a, b or c".
std::string Listed(const std::vector<std::string_view>& items, const char* between,
                   const char* last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? last : between;
        text += items[i];
    }
    return text;
}

std::string_view FirstWord(std::string_view words) { return words.substr(0, words.find(' ')); }

// The row of the call a statement's words name ("power", "key down"), or null.
const CallRow* FindCall(std::string_view words) {
    for (const CallRow& row : kCalls) {
        if (words == row.words) return &row;
    }
    return nullptr;
}

// The words after verb of the calls it starts: down and up for key, open and close for door.
std::vector<std::string_view> ActionsOf(std::string_view verb) {
    std::vector<std::string_view> actions;
    for (const CallRow& row : kCalls) {
        const std::string_view words = row.words;
        if (words.size() > verb.size() && words.starts_with(verb) && words[verb.size()] == ' ') {
            actions.push_back(words.substr(verb.size() + 1));
        }
    }
    return actions;
}

// Every statement's first word, as a message lists them where one is wrong.
const std::string& StatementWords() {
    static const std::string words = [] {
        std::vector<std::string_view> verbs;
        for (const CallRow& row : kCalls) {
            const std::string_view verb = FirstWord(row.words);
            if (verbs.empty() || verbs.back() != verb) verbs.push_back(verb);
        }
        for (const char* other : kOtherStatements) verbs.push_back(other);
        return Listed(verbs, ", ", " or ");
    }();
    return words;
}

// What a key may be written as, for the message where it is wrong.
const std::string& KeyWords() {
    static const std::string words = [] {
        std::vector<std::string_view> names;
        for (int k = 0; k < kKeyNameCount; ++k) names.push_back(KeyName(k));
        return "a key code (a 32-bit integer) or a key name: " + Listed(names, ", ", " or ");
    }();
    return words;
}

// ---- Numbers ----

// Decimal within the 32-bit range, or hex as any 32-bit pattern (0xFFFFFFFF is -1).
bool ParseInt(std::string_view word, std::int32_t& value) {
    bool negative = false;
    std::string_view digits = word;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    bool hex = false;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        hex = true;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    std::uint64_t magnitude = 0;
    auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    constexpr std::uint64_t kMostNegative = 0x80000000ull;
    constexpr std::uint64_t kMostPositive = 0x7FFFFFFFull;
    constexpr std::uint64_t kAllBits = 0xFFFFFFFFull;
    if (negative) {
        if (magnitude > kMostNegative) return false;
        value = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
        return true;
    }
    if (magnitude > (hex ? kAllBits : kMostPositive)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return true;
}

enum class SpeedRead { Ok, NotANumber, TooLarge };

// A decimal to the nearest 32-bit float (a magnitude too small for one becomes 0 or the nearest
// denormal), or nan, inf, -inf. Too large for a float is an error, not an infinity: it is far
// likelier a slip of the keyboard than a way of asking for one.
SpeedRead ParseSpeed(std::string_view word, float& value) {
    if (word == "nan") return (value = std::numeric_limits<float>::quiet_NaN(), SpeedRead::Ok);
    if (word == "inf" || word == "+inf") {
        return (value = std::numeric_limits<float>::infinity(), SpeedRead::Ok);
    }
    if (word == "-inf") return (value = -std::numeric_limits<float>::infinity(), SpeedRead::Ok);
    std::string_view digits = word;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return SpeedRead::NotANumber;
    const char* last = digits.data() + digits.size();
    auto [end, ec] = std::from_chars(digits.data(), last, value, std::chars_format::general);
    if (end != last) return SpeedRead::NotANumber;
    if (ec == std::errc()) return SpeedRead::Ok;
    if (ec != std::errc::result_out_of_range) return SpeedRead::NotANumber;
    // Out of range either way; strtod tells which (its result is 0 or tiny for an underflow).
    const std::string copy(digits);
    if (std::fabs(std::strtod(copy.c_str(), nullptr)) > 1.0) return SpeedRead::TooLarge;
    value = copy[0] == '-' ? -0.0f : 0.0f;
    return SpeedRead::Ok;
}

// ---- One statement from one line ----

class Parser {
  public:
    explicit Parser(const std::string& fileName) : fileName_(fileName) {}

    // Parses one line. Returns true with a statement in s, or false for a line with none (blank,
    // a comment, or faults, which are counted and the first kMaxReportedErrors kept).
    bool Line(std::string_view raw, Statement& s) {
        ++line_;
        lineFaulty_ = false;
        if (line_ == 1 && raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
        line_text_ = raw;
        if (const std::size_t hash = raw.find('#'); hash != std::string_view::npos) {
            raw = raw.substr(0, hash);
        }
        if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
            return Fail(ColumnOf(raw, nul), "a NUL byte in the line");
        }
        SplitWords(raw, words_);
        if (words_.empty()) return false;
        ResetStatement(s);
        s.line = line_;
        return Statement(raw, s) && !lineFaulty_;
    }

    bool LineTooLong() {
        ++line_;
        return Fail(1, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }

    // A fault of the line just read that only the caller can see.
    void Error(const std::string& what) { Fail(words_.empty() ? 1 : words_[0].column, what); }

    const std::string& fileName() const { return fileName_; }
    std::uint64_t errorCount() const { return errorCount_; }
    std::vector<std::string>& errors() { return errors_; }

  private:
    static void ResetStatement(atshost::Statement& s) {
        s.op = Op::Call;
        s.call = Call::Load;
        for (std::int32_t& a : s.args) a = 0;
        s.speedFrom = s.speedTo = 0.0f;
        s.hasSpeed = s.ramp = false;
        s.expectations.clear();
        s.name.clear();
        s.word = -1;
    }

    static int ColumnOf(std::string_view line, std::size_t at) {
        int column = 1;
        for (std::size_t i = 0; i < at; ++i) column += Continuation(line[i]) ? 0 : 1;
        return column;
    }

    int EndColumn() const {
        const Word& w = words_.back();
        return ColumnOf(line_text_, static_cast<std::size_t>(w.text.data() - line_text_.data()) +
                                        w.text.size());
    }

    bool Fail(int column, const std::string& what) {
        lineFaulty_ = true;
        if (errorCount_++ < static_cast<std::uint64_t>(kMaxReportedErrors)) {
            errors_.push_back(fileName_ + ":" + std::to_string(line_) + ":" +
                              std::to_string(column) + ": " + what);
        }
        return false;
    }

    bool Int(const Word& w, std::int32_t& value, const char* what) {
        if (ParseInt(w.text, value)) return true;
        return Fail(w.column, std::string("bad ") + what + " " + Quote(w.text) +
                                  ": expected a 32-bit integer");
    }

    bool Ints(std::size_t from, std::size_t n, std::int32_t* into, const char* what) {
        bool ok = true;
        for (std::size_t i = 0; i < n && from + i < words_.size(); ++i) {
            ok = Int(words_[from + i], into[i], what) && ok;
        }
        return ok;
    }

    bool Speed(const Word& w, float& value) {
        switch (ParseSpeed(w.text, value)) {
            case SpeedRead::Ok:
                return true;
            case SpeedRead::TooLarge:
                return Fail(w.column, "bad speed " + Quote(w.text) +
                                          ": too large for a 32-bit float (write inf for an "
                                          "infinite speed)");
            case SpeedRead::NotANumber:
                break;
        }
        return Fail(w.column, "bad speed " + Quote(w.text) +
                                  ": expected a decimal number of km/h, nan, inf or -inf");
    }

    // The number of arguments after the verb lies within least and most.
    bool Count(std::size_t least, std::size_t most, const std::string& usage) {
        const std::size_t n = words_.size() - 1;
        if (n < least) return Fail(EndColumn(), "missing argument: " + usage);
        if (n > most) {
            return Fail(words_[most + 1].column,
                        "unexpected " + Quote(words_[most + 1].text) + ": " + usage);
        }
        return true;
    }

    bool Key(const Word& w, std::int32_t& code) {
        for (int k = 0; k < kKeyNameCount; ++k) {
            if (SameLetters(w.text, KeyName(k))) return (code = k, true);
        }
        if (ParseInt(w.text, code)) return true;
        return Fail(w.column, "bad key " + Quote(w.text) + ": expected " + KeyWords());
    }

    bool Slot(const Word& w, int& slot, std::string_view shown) {
        std::int32_t value = -1;
        if (ParseInt(w.text, value) && value >= 0 && value < ats::kHostArraySize) {
            return (slot = value, true);
        }
        return Fail(w.column, "bad slot in " + Quote(shown) + ": expected 0 to " +
                                  std::to_string(ats::kHostArraySize - 1));
    }

    bool Expect(const Word& w, Expectation& e) {
        const std::string_view word = w.text;
        if (word == "refused" || word == "invalid") {
            e.what = word == "refused" ? Expected::Refused : Expected::Invalid;
            e.text = std::string(word);
            return true;
        }
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == word.size()) {
            return Fail(w.column, "bad expectation " + Quote(word) + ": expected NAME=VALUE");
        }
        const std::string_view name = word.substr(0, eq);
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
            const Word index{name.substr(6, name.size() - 7), w.column + 6};
            if (!Slot(index, e.slot, word)) return false;
        } else {
            return Fail(w.column, "unknown name " + Quote(name) + ": expected " + kExpectNames);
        }
        const Word value{word.substr(eq + 1), w.column + static_cast<int>(eq) + 1};
        return Int(value, e.value, "expected value");
    }

    // One of the three words whose number each host chooses, or a number sent as it is. The
    // statement's number is BVE 4's, for the word.
    bool HostWord(const Word& w, const char* const (&words)[kStartWordCount], const char* verb,
                  atshost::Statement& s) {
        static_assert(kStartWordCount == kHornWordCount);
        for (int i = 0; i < kStartWordCount; ++i) {
            if (w.text != words[i]) continue;
            s.word = static_cast<std::int8_t>(i);
            s.args[0] = s.call == Call::Start ? StartValue(DefaultHostProfile(), StartWord(i))
                                              : HornValue(DefaultHostProfile(), HornWord(i));
            return true;
        }
        if (ParseInt(w.text, s.args[0])) return true;
        return Fail(w.column, std::string("bad ") + verb + " " + Quote(w.text) + ": expected " +
                                  words[0] + ", " + words[1] + ", " + words[2] +
                                  " or a 32-bit integer");
    }

    bool Name(std::string_view line, atshost::Statement& s) {
        s.op = Op::Name;
        const char* usage = "name panel|sound I TEXT";
        if (!Count(2, std::string_view::npos, usage)) return false;
        const Word& kind = words_[1];
        int base;
        if (kind.text == "panel") {
            base = 0;
        } else if (kind.text == "sound") {
            base = kSoundBase;
        } else {
            return Fail(kind.column,
                        "bad slot kind " + Quote(kind.text) + ": expected panel or sound");
        }
        int slot = 0;
        if (!Slot(words_[2], slot, words_[2].text)) return false;
        if (words_.size() < 4) return Fail(EndColumn(), std::string("missing argument: ") + usage);
        // The rest of the line, blanks inside kept as written.
        const std::size_t from = static_cast<std::size_t>(words_[3].text.data() - line.data());
        const Word& last = words_.back();
        const std::size_t to =
            static_cast<std::size_t>(last.text.data() - line.data()) + last.text.size();
        s.args[0] = base + slot;
        s.name.assign(line.substr(from, to - from));
        return true;
    }

    bool Statement(std::string_view line, atshost::Statement& s) {
        const std::vector<Word>& w = words_;
        const std::string_view verb = w[0].text;
        if (verb == "host") {
            s.op = Op::Host;
            if (!Count(1, 1, "host NAME")) return false;
            if (FindHostProfile(w[1].text) == nullptr) {
                return Fail(w[1].column, "unknown host " + Quote(w[1].text) + ": expected " +
                                             HostProfileNames());
            }
            s.name.assign(w[1].text);
            return true;
        }
        if (verb == "frame") {
            s.op = Op::Frame;
            if (!Count(1, 2, "frame T [V]")) return false;
            bool ok = Int(w[1], s.args[0], "time");
            s.hasSpeed = w.size() > 2;
            return (!s.hasSpeed || Speed(w[2], s.speedFrom)) && ok;
        }
        if (verb == "frames") {
            s.op = Op::Frames;
            if (!Count(3, 5, "frames T1 T2 STEP [V1 [V2]]") || !Ints(1, 3, s.args, "time")) {
                return false;
            }
            if (s.args[2] <= 0) {
                return Fail(w[3].column,
                            "bad step " + std::to_string(s.args[2]) + ": it must be above 0");
            }
            if (s.args[1] < s.args[0]) {
                return Fail(w[2].column, "the last time lies before the first");
            }
            s.hasSpeed = w.size() > 4;
            s.ramp = w.size() > 5;
            if (s.hasSpeed && !Speed(w[4], s.speedFrom)) return false;
            s.speedTo = s.speedFrom;
            return !s.ramp || Speed(w[5], s.speedTo);
        }
        if (verb == "expect") {
            s.op = Op::Expect;
            if (!Count(1, std::string_view::npos, "expect NAME=VALUE ...")) return false;
            bool ok = true;
            s.expectations.resize(w.size() - 1);
            for (std::size_t i = 1; i < w.size(); ++i)
                ok = Expect(w[i], s.expectations[i - 1]) && ok;
            return ok;
        }
        if (verb == "name") return Name(line, s);
        return CallStatement(s);
    }

    // A statement of host calls: its first word, and for a key or a door the word after it, are
    // the words of a row of kCalls.
    bool CallStatement(atshost::Statement& s) {
        const std::vector<Word>& w = words_;
        // Other spellings the reader takes.
        std::string_view verb = w[0].text;
        if (verb == "initialize") verb = "start";
        if (verb == "doors") verb = "door";
        if (verb == "key") return KeyStatement(s);
        if (verb == "door") return DoorStatement(s);
        const CallRow* row = FindCall(verb);
        if (row == nullptr) {
            return Fail(w[0].column,
                        "unknown statement " + Quote(w[0].text) + ": expected " + StatementWords());
        }
        s.op = Op::Call;
        s.call = row->call;
        switch (row->call) {
            case Call::Vehicle: {
                const char* usage = "vehicle N or vehicle N A B C D";
                if (!Count(1, 5, usage)) return false;
                if (w.size() != 2 && w.size() != 6) {
                    return Fail(w[2].column, std::string("expected ") + usage + ", not " +
                                                 std::to_string(w.size() - 1) + " numbers");
                }
                return Ints(1, 5, s.args, "number");
            }
            case Call::Start:
                return Count(1, 1, HostWordUsage("start", kStartWords)) &&
                       HostWord(w[1], kStartWords, "start", s);
            case Call::Horn:
                return Count(1, 1, HostWordUsage("horn", kHornWords)) &&
                       HostWord(w[1], kHornWords, "horn", s);
            default: {
                // "power N", "beacon A B C D"
                const int n = row->argumentCount;
                std::string usage = row->words;
                for (int i = 0; i < n; ++i)
                    usage +=
                        n == 1 ? std::string(" N") : std::string(" ") + static_cast<char>('A' + i);
                return Count(n, n, usage) && Ints(1, n, s.args, "number");
            }
        }
    }

    bool KeyStatement(atshost::Statement& s) {
        const std::vector<Word>& w = words_;
        std::vector<std::string_view> actions = ActionsOf("key");
        actions.push_back(kKeyPress);
        if (!Count(2, 2, "key " + Listed(actions, "|", "|") + " K")) return false;
        const std::string_view action = w[1].text;
        if (action == kKeyPress) {
            s.op = Op::KeyPress;
        } else if (const CallRow* row = FindCall("key " + std::string(action))) {
            s.op = Op::Call;
            s.call = row->call;
        } else {
            Fail(w[1].column,
                 "bad key action " + Quote(action) + ": expected " + Listed(actions, ", ", " or "));
        }
        return Key(w[2], s.args[0]);
    }

    bool DoorStatement(atshost::Statement& s) {
        const std::vector<Word>& w = words_;
        const std::vector<std::string_view> actions = ActionsOf("door");
        if (!Count(1, 1, "door " + Listed(actions, "|", "|"))) return false;
        const std::string_view action = w[1].text == "closed" ? "close" : w[1].text;
        if (const CallRow* row = FindCall("door " + std::string(action))) {
            s.op = Op::Call;
            s.call = row->call;
            return true;
        }
        return Fail(w[1].column, "bad door action " + Quote(w[1].text) + ": expected " +
                                     Listed(actions, ", ", " or "));
    }

    static std::string HostWordUsage(const char* verb,
                                     const char* const (&words)[kStartWordCount]) {
        std::string usage = verb;
        for (int i = 0; i < kStartWordCount; ++i)
            usage += (i == 0 ? " " : "|") + std::string(words[i]);
        return usage + "|N";
    }

    const std::string& fileName_;
    int line_ = 0;
    bool lineFaulty_ = false;
    std::string_view line_text_;
    std::vector<Word> words_;
    std::uint64_t errorCount_ = 0;
    std::vector<std::string> errors_;
};

// ---- The checking pass ----

// The clock's forward movement over the frames, as the run will add it up.
class ClockPlan {
  public:
    void Add(const Statement& s) {
        const std::uint64_t n = FramesIn(s);
        if (n == 0) return;
        // Within one statement the clock only moves forward, so its ends are enough.
        Reach(FrameTime(s, 0));
        Reach(FrameTime(s, n - 1));
    }
    std::int64_t ms() const { return total_; }

  private:
    void Reach(std::int32_t t) {
        if (!first_ && t > last_) total_ += static_cast<std::int64_t>(t) - last_;
        first_ = false;
        last_ = t;
    }
    std::int64_t total_ = 0;
    bool first_ = true;
    std::int32_t last_ = 0;
};

bool Check(LineReader& lines, Scenario& scenario, std::vector<std::string>& errors) {
    Parser parser(scenario.fileName);
    ClockPlan clock;
    std::array<int, kAllSlots> namedOn{};  // the line of each slot's name, 0 for none
    int hostOn = 0;                        // the line of the host statement
    int callOn = 0;                        // the line of the first statement that is played
    Statement s{};
    std::string_view line;
    bool tooLong;
    while (lines.Next(line, tooLong)) {
        if (tooLong) {
            parser.LineTooLong();
            continue;
        }
        if (!parser.Line(line, s)) continue;
        ++scenario.statementCount;
        scenario.frameCount += FramesIn(s);
        scenario.expectationCount += s.expectations.size();
        clock.Add(s);
        if (s.op == Op::Host) {
            if (hostOn != 0) {
                parser.Error("the host is already chosen on line " + std::to_string(hostOn));
            } else if (callOn != 0) {
                parser.Error("host must come before the first host call (line " +
                             std::to_string(callOn) + ")");
            } else {
                hostOn = s.line;
                scenario.host = s.name;
            }
        } else if (s.op != Op::Name && callOn == 0) {
            callOn = s.line;
        }
        if (s.op == Op::Name) {
            const auto slot = static_cast<std::size_t>(s.args[0]);
            if (namedOn[slot] != 0) {
                parser.Error(SlotColumnName(s.args[0]) + " is already named on line " +
                             std::to_string(namedOn[slot]));
            } else {
                namedOn[slot] = s.line;
                scenario.slotNames[slot] = s.name;
            }
        }
    }
    scenario.plannedRunMs = clock.ms();
    errors = std::move(parser.errors());
    if (lines.failed()) {
        errors.push_back(scenario.fileName + ": cannot read: " + std::strerror(errno));
    }
    if (parser.errorCount() > static_cast<std::uint64_t>(kMaxReportedErrors)) {
        errors.push_back(scenario.fileName + ": " +
                         std::to_string(parser.errorCount() - kMaxReportedErrors) +
                         " more errors not shown");
    }
    return errors.empty();
}

}  // namespace

bool ReadScenario(const std::string& path, Scenario& scenario, std::vector<std::string>& errors) {
    scenario = Scenario{};
    scenario.fileName = path;
    errors.clear();
    std::FILE* file = OpenStream(path, "rb");
    if (file == nullptr) {
        errors.push_back(path + ": cannot read: " + std::strerror(errno));
        return false;
    }
    LineReader lines(file);
    const bool ok = Check(lines, scenario, errors);
    std::fclose(file);
    return ok;
}

bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& scenario,
                   std::vector<std::string>& errors) {
    scenario = Scenario{};
    scenario.fileName = fileName;
    scenario.text = std::string(text);
    scenario.fromText = true;
    errors.clear();
    LineReader lines(scenario.text);
    return Check(lines, scenario, errors);
}

// ---- The playing pass ----

struct StatementStream::Source {
    std::FILE* file;
    LineReader lines;
    Parser parser;
    std::uint64_t expected;
    std::uint64_t seen = 0;

    Source(std::FILE* f, const Scenario& s)
        : file(f), lines(f), parser(s.fileName), expected(s.statementCount) {}
    Source(std::string_view text, const Scenario& s)
        : file(nullptr), lines(text), parser(s.fileName), expected(s.statementCount) {}
    ~Source() {
        if (file != nullptr) std::fclose(file);
    }
};

StatementStream::StatementStream(const Scenario& scenario) {
    if (scenario.fromText) {
        source_ = std::make_unique<Source>(scenario.text, scenario);
        return;
    }
    std::FILE* file = OpenStream(scenario.fileName, "rb");
    if (file == nullptr) {
        error_ = scenario.fileName + ": cannot read again: " + std::strerror(errno);
        return;
    }
    source_ = std::make_unique<Source>(file, scenario);
}

StatementStream::~StatementStream() = default;

bool StatementStream::Next(Statement& statement) {
    if (source_ == nullptr || !error_.empty()) return false;
    Source& src = *source_;
    const std::string changed = src.parser.fileName() + ": changed while it was played (";
    std::string_view line;
    bool tooLong;
    while (src.lines.Next(line, tooLong)) {
        if (tooLong) {
            src.parser.LineTooLong();
        } else if (src.parser.Line(line, statement)) {
            if (++src.seen > src.expected) break;
            return true;
        }
        if (src.parser.errorCount() > 0) {
            error_ = changed + src.parser.errors().front() + ")";
            return false;
        }
    }
    if (src.lines.failed()) {
        error_ = src.parser.fileName() + ": cannot read again: " + std::strerror(errno);
    } else if (src.seen != src.expected) {
        error_ = changed + std::to_string(src.expected) + " statements checked, " +
                 (src.seen > src.expected ? "more" : std::to_string(src.seen)) + " found)";
    }
    return false;
}

// ---- Frame times and speeds ----

std::string SlotColumnName(int slot) {
    return slot < kSoundBase ? "panel[" + std::to_string(slot) + "]"
                             : "sound[" + std::to_string(slot - kSoundBase) + "]";
}

std::string SlotLabel(const Scenario& scenario, int slot) {
    const std::string& name = scenario.slotNames[static_cast<std::size_t>(slot)];
    return name.empty() ? SlotColumnName(slot) : name;
}

std::uint64_t FramesIn(const Statement& s) {
    if (s.op == Op::Frame) return 1;
    if (s.op != Op::Frames) return 0;
    const std::int64_t span = static_cast<std::int64_t>(s.args[1]) - s.args[0];
    return static_cast<std::uint64_t>(span / s.args[2]) + 1;
}

}  // namespace atshost
