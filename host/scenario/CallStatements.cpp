// The statements of host calls: a call's words as a row of kCalls names them, its arguments
// (integers, a float's bits where the row says so), the key and door words, and the start and
// horn words each host numbers its own way.
#include <bit>

#include "host/calls/Calls.h"
#include "host/scenario/StatementParser.h"

namespace atshost {

namespace {

// The row of the call a statement's words name ("power", "key down"), or null.
const CallRow* FindCall(std::string_view words) {
    // The whole text must match, so a two-word call such as "key down" is found only when verb and
    // action are joined by one space.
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
        // The size test comes first because it makes the index valid. The space then keeps out a
        // longer verb that merely begins the same: for "key", the row "key down" has its space at
        // index 3 and yields "down". The results are views into the table's own text, not copies.
        if (words.size() > verb.size() && words.starts_with(verb) && words[verb.size()] == ' ') {
            actions.push_back(words.substr(verb.size() + 1));
        }
    }
    return actions;
}

// What a key may be written as, for the message where it is wrong.
const std::string& KeyWords() {
    // Built on the first call and kept, so returning a reference is sound.
    static const std::string words = [] {
        std::vector<std::string_view> names;
        for (int k = 0; k < kKeyNameCount; ++k) names.push_back(KeyName(k));
        return "a key code (a 32-bit integer) or a key name: " + Listed(names, ", ", " or ");
    }();
    return words;
}

}  // namespace

// Reads a start or horn argument, a word or an integer. The caller must have set s.call, which
// decides how a word is numbered. A word leaves its index in s.word, from which CallsOf finds the
// played host's number, and the default host's number in args[0]; an integer leaves s.word alone.
bool Parser::HostWord(const Word& w, const char* const (&words)[kStartWordCount], const char* verb,
                      atshost::Statement& s) {
    // Horn words come through an array parameter sized for start words, and one loop serves both,
    // so the counts must agree.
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

bool Parser::CallStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    // Other spellings the reader takes.
    std::string_view verb = w[0].text;
    // Only the lookup uses the replaced spelling; an error still quotes the word as written.
    if (verb == "initialize") verb = "start";
    if (verb == "doors") verb = "door";
    if (verb == "key") return KeyStatement(s);
    if (verb == "door") return DoorStatement(s);
    const CallRow* row = FindCall(verb);
    if (row == nullptr) {
        return Fail(w[0].column,
                    "unknown statement " + Quote(w[0].text) + ": expected " + StatementWords());
    }
    // Set before the arguments are read, because HostWord depends on s.call.
    s.op = Op::Call;
    s.call = row->call;
    switch (row->call) {
        case Call::Vehicle: {
            const char* usage = "vehicle N or vehicle N A B C D";
            if (!Count(1, 5, usage)) return false;
            // Count lets through one to five numbers, but only one or five make sense. The size
            // includes the verb, so "vehicle 1 2 3" has size 4 and is turned away as 3 numbers.
            // Here w[2] exists, since the size is at least 3.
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
                usage += n == 1 ? std::string(" N") : std::string(" ") + static_cast<char>('A' + i);
            if (!Count(n, n, usage)) return false;
            bool ok = true;
            for (int i = 0; i < n; ++i) {
                const Word& word = words_[static_cast<std::size_t>(i) + 1];
                // Bit i of floats marks argument i as a float: with floats at 2, only the second
                // is one. The argument is read on the left of the && so that a bad one does not
                // keep those after it from being read and reported too.
                ok = ((row->floats >> i & 1) != 0 ? FloatArgument(word, s.args[i])
                                                  : Int(word, s.args[i], "number")) &&
                     ok;
            }
            return ok;
        }
    }
}

bool Parser::Key(const Word& w, std::int32_t& code) {
    // Names are tried before integers, and a name's code is its position in the list.
    for (int k = 0; k < kKeyNameCount; ++k) {
        if (SameLetters(w.text, KeyName(k))) return (code = k, true);
    }
    if (ParseInt(w.text, code)) return true;
    return Fail(w.column, "bad key " + Quote(w.text) + ": expected " + KeyWords());
}

// Stores the float's bits, not its rounded value, in the integer argument: 1.0 becomes 0x3F800000.
// On failure the argument is left untouched.
bool Parser::FloatArgument(const Word& w, std::int32_t& into) {
    float value = 0.0f;
    if (!Real(w, w.text, false, reinterpret_cast<unsigned char*>(&value))) return false;
    into = std::bit_cast<std::int32_t>(value);
    return true;
}

bool Parser::KeyStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    std::vector<std::string_view> actions = ActionsOf("key");
    // A press is two calls rather than a row of the table, so it is added by hand for the usage
    // and error texts to list it.
    actions.push_back(kKeyPress);
    if (!Count(2, 2, "key " + Listed(actions, "|", "|") + " K")) return false;
    const std::string_view action = w[1].text;
    if (action == kKeyPress) {
        // No s.call is needed here: CallsOf sets key down and key up itself, both with the key
        // code from args[0].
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

bool Parser::DoorStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    const std::vector<std::string_view> actions = ActionsOf("door");
    if (!Count(1, 1, "door " + Listed(actions, "|", "|"))) return false;
    // "closed" is taken as "close" for the lookup, while the error below quotes what was written.
    const std::string_view action = w[1].text == "closed" ? "close" : w[1].text;
    if (const CallRow* row = FindCall("door " + std::string(action))) {
        s.op = Op::Call;
        s.call = row->call;
        return true;
    }
    return Fail(w[1].column, "bad door action " + Quote(w[1].text) + ": expected " +
                                 Listed(actions, ", ", " or "));
}

// Joins the words as alternatives, giving the form "start X|Y|Z|N"; the closing N stands for the
// plain integer HostWord also accepts.
std::string Parser::HostWordUsage(const char* verb, const char* const (&words)[kStartWordCount]) {
    std::string usage = verb;
    for (int i = 0; i < kStartWordCount; ++i) usage += (i == 0 ? " " : "|") + std::string(words[i]);
    return usage + "|N";
}

}  // namespace atshost
