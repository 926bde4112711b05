// One statement from one line of a scenario: its words checked and turned into a Statement, or
// every fault of the line reported as "FILE:LINE:COLUMN: what is wrong". Only the reader uses it,
// once to check the whole file and again while the run plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/scenario/Scenario.h"
#include "host/scenario/ScenarioText.h"

namespace atshost {

// The words a scenario writes for the start positions and horns, in the order of StartWord and
// HornWord; each host sends its own number for them.
inline constexpr const char* kStartWords[kStartWordCount] = {"service", "emergency", "removed"};
inline constexpr const char* kHornWords[kHornWordCount] = {"primary", "secondary", "music"};
// `key press K`: the key down and the key up of K, with no frame between.
inline constexpr std::string_view kKeyPress = "press";

class Parser {
  public:
    // Faults are named with fileName, and end with suffix (an included file's "(included from
    // ...)").
    explicit Parser(const std::string& fileName, std::string suffix = {})
        : fileName_(fileName), suffix_(std::move(suffix)) {}

    // Parses one line. Returns true with a statement in s, or false for a line with none (blank,
    // a comment, or faults, which are counted and the first kMaxReportedErrors kept).
    bool Line(std::string_view raw, atshost::Statement& s);
    bool LineTooLong();

    // A fault of the line just read that only the caller can see, at its first word or at the
    // word after it.
    void Error(const std::string& what) { Fail(words_.empty() ? 1 : words_[0].column, what); }
    void ErrorAtArgument(const std::string& what) {
        Fail(words_.size() < 2 ? 1 : words_[1].column, what);
    }

    // Takes over the faults another parser found (an included file's), after this one's so far.
    void Absorb(const Parser& other);

    const std::string& fileName() const { return fileName_; }
    std::uint64_t errorCount() const { return errorCount_; }
    std::vector<std::string>& errors() { return errors_; }

  private:
    static void ResetStatement(atshost::Statement& s);
    static int ColumnOf(std::string_view line, std::size_t at);
    int EndColumn() const;
    bool Fail(int column, const std::string& what);
    bool Int(const Word& w, std::int32_t& value, const char* what);
    bool Ints(std::size_t from, std::size_t n, std::int32_t* into, const char* what);
    bool Speed(const Word& w, float& value);
    // A float or a double (isDouble) from value, a part of w, stored at into as its bits.
    bool Real(const Word& w, std::string_view value, bool isDouble, unsigned char* into);
    // A 32-bit float argument, its bits stored as the integer into.
    bool FloatArgument(const Word& w, std::int32_t& into);

    // The number of arguments after the verb lies within least and most.
    bool Count(std::size_t least, std::size_t most, const std::string& usage);
    bool Key(const Word& w, std::int32_t& code);
    bool Slot(const Word& w, int& slot, std::string_view shown);
    bool Expect(const Word& w, Expectation& e);

    // One of the three words whose number each host chooses, or a number sent as it is. The
    // statement's number is BVE 4's, for the word.
    bool HostWord(const Word& w, const char* const (&words)[kStartWordCount], const char* verb,
                  atshost::Statement& s);
    // StateStatements.cpp: frame, preset, arrays.
    bool Frame(atshost::Statement& s);
    bool Preset(atshost::Statement& s);
    bool Arrays(atshost::Statement& s);
    bool Name(std::string_view line, atshost::Statement& s);
    bool Include(std::string_view line, atshost::Statement& s);
    // The rest of the line from word first on, blanks inside kept as written.
    std::string_view Rest(std::string_view line, std::size_t first) const;
    bool Statement(std::string_view line, atshost::Statement& s);

    // A statement of host calls: its first word, and for a key or a door the word after it, are
    // the words of a row of kCalls.
    bool CallStatement(atshost::Statement& s);
    bool KeyStatement(atshost::Statement& s);
    // `vehicle N [A B C D] [air|hold] [delay MS]`: the spec, then the train's brake.
    bool VehicleStatement(atshost::Statement& s);
    // `beacon A B C D`, or one of openBVE's ATC beacons by its word.
    bool BeaconStatement(atshost::Statement& s);
    bool DoorStatement(atshost::Statement& s);
    static std::string HostWordUsage(const char* verb, const char* const (&words)[kStartWordCount]);

    const std::string& fileName_;
    std::string suffix_;
    int line_ = 0;
    bool lineFaulty_ = false;
    std::string_view line_text_;
    std::vector<Word> words_;
    std::uint64_t errorCount_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace atshost
