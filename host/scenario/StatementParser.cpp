// Sections: the words of the calls and statements; one line to one statement (the verbs that make
// no call, the calls, keys and doors, arguments and expectations). The statements of the vehicle
// state and of the host's arrays are in StateStatements.cpp.
#include "host/scenario/StatementParser.h"

#include "abi/HostRecords.h"
#include "host/calls/Calls.h"
#include "host/text/Nearest.h"

namespace atshost {

namespace {

// The statements that make no host call of their own, after those that do (kCalls).
constexpr const char* kOtherStatements[] = {"frame",  "frames", "preset",  "arrays",
                                            "expect", "name",   "include", "host"};
// Continues the words "expected " in the message for an unknown name, where no single near name
// was found.
constexpr const char kExpectNames[] =
    "brake, power, reverser, constant, panel[I], sound[I] or version (or refused or invalid, "
    "alone)";
// The names an expectation's NAME may be, for the nearest to a mistyped one.
const std::vector<std::string_view> kExpectWords = {"brake",  "power", "reverser", "constant",
                                                    "panel",  "sound", "version"};

// With no blank, find gives npos and substr returns the whole text.
std::string_view FirstWord(std::string_view words) { return words.substr(0, words.find(' ')); }

// The row of the call a statement's words name ("power", "key down"), or null.
const CallRow* FindCall(std::string_view words) {
    // The words must match in full, so a verb that only starts a longer row, like key, finds
    // nothing here.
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
        // The blank after verb is required, so that a longer word which merely begins with verb is
        // not taken for it.
        if (words.size() > verb.size() && words.starts_with(verb) && words[verb.size()] == ' ') {
            actions.push_back(words.substr(verb.size() + 1));
        }
    }
    return actions;
}

// Every statement's first word.
const std::vector<std::string_view>& StatementVerbs() {
    static const std::vector<std::string_view> verbs = [] {
        std::vector<std::string_view> all;
        for (const CallRow& row : kCalls) {
            const std::string_view verb = FirstWord(row.words);
            // Only neighbours are compared, so the rows of one verb must stand together in kCalls
            // for it to be listed once.
            if (all.empty() || all.back() != verb) all.push_back(verb);
        }
        for (const char* other : kOtherStatements) all.push_back(other);
        return all;
    }();
    return verbs;
}

const std::vector<std::string_view>& KeyNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (int k = 0; k < kKeyNameCount; ++k) all.push_back(KeyName(k));
        return all;
    }();
    return names;
}

// What a message says after a mistyped word: the known word nearest to it, or else what was
// expected there.
std::string NearestOr(std::string_view word, const std::vector<std::string_view>& known,
                      const std::string& expected) {
    const std::string near = DidYouMean(word, known, "'", "'");
    return near.empty() ? "expected " + expected : near;
}

}  // namespace

// False means there is no statement to use, which covers blank and comment lines as well as faulty
// ones; only the latter add an error. The words it keeps are views into raw, so raw must outlive
// their use.
bool Parser::Line(std::string_view raw, atshost::Statement& s) {
    ++line_;
    lineFaulty_ = false;
    // The mark is dropped before columns are counted, so the first word of the first line is still
    // at column 1.
    if (line_ == 1 && raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
    // Keeps the line with its comment; EndColumn later measures the words against this text.
    line_text_ = raw;
    // A hash starts a comment even inside a word: name panel 3 A#B gives the text A.
    if (const std::size_t hash = raw.find('#'); hash != std::string_view::npos) {
        raw = raw.substr(0, hash);
    }
    // Looked for after the comment is cut off, so a NUL byte inside a comment is no error.
    if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
        return Fail(ColumnOf(raw, nul), "a NUL byte in the line");
    }
    SplitWords(raw, words_);
    if (words_.empty()) return false;
    // Clears what an earlier line left in s; a blank line returns above and leaves s as it was.
    ResetStatement(s);
    s.line = line_;
    // The flag is needed besides the result, because KeyStatement can report a bad action and
    // still return true for a good key.
    return Statement(raw, s) && !lineFaulty_;
}

// Counts the line as Line does, so a caller uses one or the other for a line, not both, or later
// line numbers would drift.
bool Parser::LineTooLong() {
    ++line_;
    return Fail(1, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
}

// The defaults matter to the statement methods, which set only what they read: speeds of 0 and a
// word of -1 stand when the line gives none.
void Parser::ResetStatement(atshost::Statement& s) {
    s.op = Op::Call;
    s.call = Call::Load;
    for (std::int32_t& a : s.args) a = 0;
    s.speedFrom = s.speedTo = 0.0f;
    s.hasSpeed = s.ramp = false;
    s.state = ats::VehicleState{};
    s.expectations.clear();
    s.name.clear();
    s.word = -1;
}

// Turns a byte offset, which must not exceed the line's length, into a column from 1 by leaving
// out continuation bytes.
int Parser::ColumnOf(std::string_view line, std::size_t at) {
    int column = 1;
    for (std::size_t i = 0; i < at; ++i) column += Continuation(line[i]) ? 0 : 1;
    return column;
}

// The column just past the last word, where a missing argument would go: 5 for a lone jump at the
// start of the line. There must be at least one word.
int Parser::EndColumn() const {
    const Word& w = words_.back();
    // The difference of the two pointers is the word's byte offset, which holds because the words
    // are views into the same text as line_text_.
    return ColumnOf(line_text_,
                    static_cast<std::size_t>(w.text.data() - line_text_.data()) + w.text.size());
}

// Returns false in every case, so that a caller can report and give up in one return.
bool Parser::Fail(int column, const std::string& what) {
    lineFaulty_ = true;
    // The count goes on past the limit while the messages stop, so the total stays right when not
    // all are kept.
    if (errorCount_++ < static_cast<std::uint64_t>(kMaxReportedErrors)) {
        errors_.push_back(fileName_ + ":" + std::to_string(line_) + ":" + std::to_string(column) +
                          ": " + what + suffix_);
    }
    return false;
}

// Takes over another parser's errors behind its own. The limit on kept messages applies to both
// together, but the count is added in full.
void Parser::Absorb(const Parser& other) {
    for (const std::string& e : other.errors_) {
        if (errors_.size() < static_cast<std::size_t>(kMaxReportedErrors)) errors_.push_back(e);
    }
    errorCount_ += other.errorCount_;
}

bool Parser::Int(const Word& w, std::int32_t& value, const char* what) {
    if (ParseInt(w.text, value)) return true;
    return Fail(w.column,
                std::string("bad ") + what + " " + Quote(w.text) + ": expected a 32-bit integer");
}

bool Parser::Ints(std::size_t from, std::size_t n, std::int32_t* into, const char* what) {
    bool ok = true;
    // Also stops at the end of the words, so a short line cannot be overrun; whether enough were
    // given is for Count to say.
    for (std::size_t i = 0; i < n && from + i < words_.size(); ++i) {
        // Int runs before ok is looked at, so each bad number gets its own message.
        ok = Int(words_[from + i], into[i], what) && ok;
    }
    return ok;
}

// Reads as Real does for a float but words its errors for a speed in km/h.
bool Parser::Speed(const Word& w, float& value) {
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
                              ": expected a decimal number of km/h, nan, inf, -inf or 0x and 8 "
                              "hex digits (the float's bits)");
}

// Must pass before a statement indexes its arguments. A most of npos means no upper limit, as no
// line has that many words.
bool Parser::Count(std::size_t least, std::size_t most, const std::string& usage) {
    // The verb does not count as an argument.
    const std::size_t n = words_.size() - 1;
    if (n < least) return Fail(EndColumn(), "missing argument: " + usage);
    if (n > most) {
        // Points at the first word too many: in jump 5 6, with most at 1, that is words_[2], the
        // 6.
        return Fail(words_[most + 1].column,
                    "unexpected " + Quote(words_[most + 1].text) + ": " + usage);
    }
    return true;
}

// A name is tried before a number, and its code is its index among the key names. Small letters
// match too, as SameLetters raises the typed word.
bool Parser::Key(const Word& w, std::int32_t& code) {
    for (int k = 0; k < kKeyNameCount; ++k) {
        if (SameLetters(w.text, KeyName(k))) return (code = k, true);
    }
    // A number is not held to the range of the named keys.
    if (ParseInt(w.text, code)) return true;
    return Fail(w.column, "bad key " + Quote(w.text) + ": " +
                              NearestOr(w.text, KeyNames(),
                                        "a key code (a 32-bit integer) or a key name: " +
                                            Listed(KeyNames(), ", ", " or ")));
}

// Takes just the index in w but quotes shown, so the message for panel[999] has the whole word
// while the column points at the index.
bool Parser::Slot(const Word& w, int& slot, std::string_view shown) {
    std::int32_t value = -1;
    // An empty index, as in panel[]=1, fails in ParseInt and ends in the same message.
    if (ParseInt(w.text, value) && value >= 0 && value < ats::kHostArraySize) {
        return (slot = value, true);
    }
    return Fail(w.column, "bad slot in " + Quote(shown) + ": expected 0 to " +
                              std::to_string(ats::kHostArraySize - 1));
}

// Fills e from one word, and is shared by expect and preset. On failure e may be partly filled, so
// it is of use only when this returns true.
bool Parser::Expect(const Word& w, Expectation& e) {
    const std::string_view word = w.text;
    e.recorded = nullptr;
    if (word == "refused" || word == "invalid") {
        e.what = word == "refused" ? Expected::Refused : Expected::Invalid;
        // Copied, because the word is only a view into the line.
        e.text = std::string(word);
        return true;
    }
    const std::size_t eq = word.find('=');
    // Both sides of the equals sign are required, so =5 and brake= are refused here.
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == word.size()) {
        return Fail(w.column, "bad expectation " + Quote(word) + ": " +
                                  NearestOr(word, {"refused", "invalid"}, "NAME=VALUE"));
    }
    const std::string_view name = word.substr(0, eq);
    e.text = std::string(word);
    if (name == "brake") {
        e.what = Expected::Brake;
    } else if (name == "power") {
        e.what = Expected::Power;
    } else if (name == "reverser") {
        e.what = Expected::Reverser;
    } else if (name == "constant") {
        e.what = Expected::Constant;
    } else if (name == "version") {
        e.what = Expected::Version;
    } else if ((name.starts_with("panel[") || name.starts_with("sound[")) && name.ends_with("]")) {
        e.what = name[0] == 'p' ? Expected::Panel : Expected::Sound;
        // Both prefixes are 6 bytes long and the bracket at the end is one more: panel[3] has 8,
        // which leaves 1 byte at offset 6, the 3.
        const Word index{name.substr(6, name.size() - 7), w.column + 6};
        if (!Slot(index, e.slot, word)) return false;
    } else {
        // panle[3] is compared as panle, and suggested as panel[3].
        const std::size_t bracket = name.find('[');
        const std::string_view index =
            bracket == std::string_view::npos ? std::string_view() : name.substr(bracket);
        // A suggestion is made only when exactly one name is nearest; with none or a tie the
        // message lists the names instead.
        const std::vector<std::string_view> near = Nearest(name.substr(0, bracket), kExpectWords);
        return Fail(w.column, "unknown name " + Quote(name) + ": " +
                                  (near.size() == 1 ? "did you mean '" + std::string(near[0]) +
                                                          std::string(index) + "'?"
                                                    : std::string("expected ") + kExpectNames));
    }
    // The name is plain ASCII by now, so its byte length is also its width: for panel[3]=7 at
    // column 8, eq is 8 and the value stands at column 17.
    const Word value{word.substr(eq + 1), w.column + static_cast<int>(eq) + 1};
    return Int(value, e.value, "expected value");
}

// Reads s.call to choose between the start and horn values, so the caller must have set it.
bool Parser::HostWord(const Word& w, const char* const (&words)[kStartWordCount], const char* verb,
                      atshost::Statement& s) {
    // One array type serves both word lists, so their lengths have to agree.
    static_assert(kStartWordCount == kHornWordCount);
    for (int i = 0; i < kStartWordCount; ++i) {
        if (w.text != words[i]) continue;
        // Records which word was written besides the value it has in the default profile; a plain
        // integer leaves s.word at -1.
        s.word = static_cast<std::int8_t>(i);
        s.args[0] = s.call == Call::Start ? StartValue(DefaultHostProfile(), StartWord(i))
                                          : HornValue(DefaultHostProfile(), HornWord(i));
        return true;
    }
    if (ParseInt(w.text, s.args[0])) return true;
    return Fail(w.column, std::string("bad ") + verb + " " + Quote(w.text) + ": " +
                              NearestOr(w.text, {words[0], words[1], words[2]},
                                        std::string(words[0]) + ", " + words[1] + ", " + words[2] +
                                            " or a 32-bit integer"));
}

// Gives a panel or sound slot a free text. Panel slots count from 0 and sound slots from
// kSoundBase, so args[0] alone tells which array and which slot is meant.
bool Parser::Name(std::string_view line, atshost::Statement& s) {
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
        return Fail(kind.column, "bad slot kind " + Quote(kind.text) + ": " +
                                     NearestOr(kind.text, {"panel", "sound"}, "panel or sound"));
    }
    int slot = 0;
    if (!Slot(words_[2], slot, words_[2].text)) return false;
    // Tested after the kind and the slot, so a mistake in those is reported before the missing
    // text.
    if (words_.size() < 4) return Fail(EndColumn(), std::string("missing argument: ") + usage);
    s.args[0] = base + slot;
    s.name.assign(Rest(line, 3));
    return true;
}

// Only keeps the file's name, which may contain blanks; nothing is opened here.
bool Parser::Include(std::string_view line, atshost::Statement& s) {
    s.op = Op::Include;
    if (!Count(1, std::string_view::npos, "include FILE")) return false;
    s.name.assign(Rest(line, 1));
    return true;
}

// The line from word first to the end of the last word, with the blanks between them as typed,
// which joining the words would lose. The line must be the one the words were split from, and word
// first must exist.
std::string_view Parser::Rest(std::string_view line, std::size_t first) const {
    const std::size_t from = static_cast<std::size_t>(words_[first].text.data() - line.data());
    const Word& last = words_.back();
    const std::size_t to =
        static_cast<std::size_t>(last.text.data() - line.data()) + last.text.size();
    return line.substr(from, to - from);
}

// Chooses by the first word. Statements that are not calls are settled here, and what is left goes
// to CallStatement, which also reports unknown verbs.
bool Parser::Statement(std::string_view line, atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    const std::string_view verb = w[0].text;
    if (verb == "host") {
        s.op = Op::Host;
        if (!Count(1, 1, "host NAME")) return false;
        if (FindHostProfile(w[1].text) == nullptr) {
            // The list of names is built only for the message.
            std::vector<std::string_view> hosts;
            for (int i = 0; i < kHostProfileCount; ++i) hosts.push_back(kHostProfiles[i].name);
            return Fail(w[1].column, "unknown host " + Quote(w[1].text) + ": " +
                                         NearestOr(w[1].text, hosts, HostProfileNames()));
        }
        s.name.assign(w[1].text);
        return true;
    }
    if (verb == "frame") return Frame(s);
    if (verb == "frames") {
        s.op = Op::Frames;
        // Count comes first, so the words that Ints and the checks below use are there.
        if (!Count(3, 5, "frames T1 T2 STEP [V1 [V2]]") || !Ints(1, 3, s.args, "time")) {
            return false;
        }
        // With a step of 0 or less, counting up from the first time would never reach a later one.
        if (s.args[2] <= 0) {
            return Fail(w[3].column,
                        "bad step " + std::to_string(s.args[2]) + ": it must be above 0");
        }
        // Equal times are allowed and describe a single frame time.
        if (s.args[1] < s.args[0]) {
            return Fail(w[2].column, "the last time lies before the first");
        }
        // The size includes the verb, so more than 4 words means V1 is given and more than 5 that
        // V2 is too.
        s.hasSpeed = w.size() > 4;
        s.ramp = w.size() > 5;
        if (s.hasSpeed && !Speed(w[4], s.speedFrom)) return false;
        // With V1 alone the speed stays level: frames 0 1000 100 20 has 20 at both ends, and a
        // further 40 makes it a ramp from 20 to 40.
        s.speedTo = s.speedFrom;
        return !s.ramp || Speed(w[5], s.speedTo);
    }
    if (verb == "expect") {
        s.op = Op::Expect;
        if (!Count(1, std::string_view::npos, "expect NAME=VALUE ...")) return false;
        bool ok = true;
        s.expectations.resize(w.size() - 1);
        // Goes through the remaining words even after a bad one, so one pass reports them all.
        for (std::size_t i = 1; i < w.size(); ++i) ok = Expect(w[i], s.expectations[i - 1]) && ok;
        return ok;
    }
    if (verb == "preset") return Preset(s);
    if (verb == "arrays") return Arrays(s);
    if (verb == "name") return Name(line, s);
    if (verb == "include") return Include(line, s);
    return CallStatement(s);
}

bool Parser::CallStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    // Other spellings the reader takes.
    std::string_view verb = w[0].text;
    // Only the local copy changes, so messages still quote the word as written.
    if (verb == "initialize") verb = "start";
    if (verb == "doors") verb = "door";
    // These two take their call from the second word as well, so a lookup by the verb alone cannot
    // settle them.
    if (verb == "key") return KeyStatement(s);
    if (verb == "door") return DoorStatement(s);
    const CallRow* row = FindCall(verb);
    if (row == nullptr) {
        return Fail(w[0].column, "unknown statement " + Quote(w[0].text) + ": " +
                                     NearestOr(w[0].text, StatementVerbs(),
                                               Listed(StatementVerbs(), ", ", " or ")));
    }
    s.op = Op::Call;
    // Set before the switch because HostWord reads it.
    s.call = row->call;
    switch (row->call) {
        case Call::Vehicle:
            return VehicleStatement(s);
        case Call::Beacon:
            return BeaconStatement(s);
        case Call::Jump:
            return Count(1, 1, "jump T") && Int(w[1], s.args[0], "time");
        case Call::Start:
            return Count(1, 1, HostWordUsage("start", kStartWords)) &&
                   HostWord(w[1], kStartWords, "start", s);
        case Call::Horn:
            return Count(1, 1, HostWordUsage("horn", kHornWords)) &&
                   HostWord(w[1], kHornWords, "horn", s);
        default: {
            // "power N", "beacon A B C D"
            const int n = row->argumentCount;
            // Builds the usage from the call's table row: one argument is shown as N, several as
            // A, B and so on.
            std::string usage = row->words;
            for (int i = 0; i < n; ++i)
                usage += n == 1 ? std::string(" N") : std::string(" ") + static_cast<char>('A' + i);
            if (!Count(n, n, usage)) return false;
            bool ok = true;
            for (int i = 0; i < n; ++i) {
                const Word& word = w[static_cast<std::size_t>(i) + 1];
                // Bit i of floats says whether argument i is a float, whose bits are then stored
                // in place of an integer: a value of 2 marks only the second argument.
                ok = ((row->floats >> i & 1) != 0 ? FloatArgument(word, s.args[i])
                                                  : Int(word, s.args[i], "number")) &&
                     ok;
            }
            return ok;
        }
    }
}

// Allows the actions found in kCalls and kKeyPress, which has an Op of its own instead of a call.
bool Parser::KeyStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    std::vector<std::string_view> actions = ActionsOf("key");
    // Added by hand so that the usage and the suggestions offer it too.
    actions.push_back(kKeyPress);
    if (!Count(2, 2, "key " + Listed(actions, "|", "|") + " K")) return false;
    const std::string_view action = w[1].text;
    if (action == kKeyPress) {
        s.op = Op::KeyPress;
    } else if (const CallRow* row = FindCall("key " + std::string(action))) {
        s.op = Op::Call;
        s.call = row->call;
    } else {
        // The result is dropped on purpose: the key is still checked, so a line with two mistakes
        // gets two messages, and Line refuses the statement because lineFaulty_ is set.
        Fail(w[1].column, "bad key action " + Quote(action) + ": " +
                              NearestOr(action, actions, Listed(actions, ", ", " or ")));
    }
    return Key(w[2], s.args[0]);
}

bool Parser::DoorStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    const std::vector<std::string_view> actions = ActionsOf("door");
    if (!Count(1, 1, "door " + Listed(actions, "|", "|"))) return false;
    // The second spelling is replaced for the lookup only; the message below quotes what was
    // typed.
    const std::string_view action = w[1].text == "closed" ? "close" : w[1].text;
    // Looks the action up as a two-word call, so door close has to match a row's words exactly.
    if (const CallRow* row = FindCall("door " + std::string(action))) {
        s.op = Op::Call;
        s.call = row->call;
        return true;
    }
    return Fail(w[1].column, "bad door action " + Quote(w[1].text) + ": " +
                                 NearestOr(w[1].text, actions, Listed(actions, ", ", " or ")));
}

std::string Parser::HostWordUsage(const char* verb, const char* const (&words)[kStartWordCount]) {
    std::string usage = verb;
    for (int i = 0; i < kStartWordCount; ++i) usage += (i == 0 ? " " : "|") + std::string(words[i]);
    // The closing N stands for the plain integer that HostWord takes in place of a word.
    return usage + "|N";
}

}  // namespace atshost
