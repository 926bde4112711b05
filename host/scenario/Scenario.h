// Scenario files: one host call (or check) a line, read and checked whole before anything runs,
// then read again statement by statement while the run plays, so that memory does not grow with
// the length of the file.
//
//   # comment                      blank lines are ignored; words are separated by blanks
//   load | dispose | reload | version
//   vehicle N [A B C D] [air|hold] [delay MS]   the spec, then the train's brake for the host
//   start service|emergency|removed|N             jump T (to a station, the clock then at T)
//   power N | brake N | reverser N key down|up|press K        (K a number or S, A1 ... L)
//   door open|close                horn primary|secondary|music|N | signal N
//   beacon A B C D | beacon atc-status N [S D] | beacon atc-limit KMH METRES [S D]
//   frame T [V] [FIELD=VALUE ...]  frames T1 T2 STEP [V1 [V2]]   (FIELD: location, bc, ...)
//   preset panel[I]=V sound[I]=V ...  the host's own values in its arrays, before the next frame
//   arrays fresh                   the next frame's arrays lie elsewhere, the values copied over
//   expect NAME=VALUE ...          brake, power, reverser, constant, panel[I], sound[I], version
//   expect refused | expect invalid  the host refused the plug-in, or marked it invalid, by now
//   name panel|sound I TEXT        a slot's name for charts and summaries
//   include FILE                   the name statements of FILE (relative to this file's folder)
//   host NAME                      the host profile to play it with (bve4, openbve, ...)
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/HostRecords.h"
#include "host/calls/Calls.h"
#include "host/calls/HostArrays.h"

namespace atshost {

// The reader reports this many errors of a file, then how many more there were.
inline constexpr int kMaxReportedErrors = 20;
// A longer line is an error; a scenario needs nothing near it.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;
// Words quoted in messages are cut to this many characters.
inline constexpr std::size_t kMaxQuotedChars = 40;
// Files that include each other this deep are refused: no scenario needs it, and a loop through
// links to one file, which the reader cannot see as one, ends there.
inline constexpr int kMaxIncludeDepth = 16;

// What a statement does: one host call (its row in kCalls), a key press (a key down and then its
// key up, with no frame between), one frame or several, the host's own values put into its arrays
// or its arrays moved before the next frame, or no call at all.
enum class Op : std::uint8_t {
    Call,
    KeyPress,
    Frame,
    Frames,
    Preset,
    Arrays,
    Expect,
    Name,
    Include,
    Host
};

// Recorded: a replay's comparison of the plug-in's answer, whole, with what a recording says it
// answered; no scenario writes it.
enum class Expected {
    Brake,
    Power,
    Reverser,
    Constant,  // the constant-speed command, the handle record's fourth field
    Panel,
    Sound,
    Version,
    Refused,
    Invalid,
    Recorded
};

// What a recording says the plug-in answered: a frame's handles and both arrays after it, or the
// version it gave.
struct RecordedAnswer {
    bool frame = true;
    ats::HandleCommand command{};
    std::array<std::int32_t, kAllSlots> slots{};
    std::int32_t version = 0;
};

struct Expectation {
    Expected what;
    int slot = 0;  // for panel and sound
    std::int32_t value = 0;
    std::string text;  // as written, for the report
    // Recorded: the answer to compare with, valid while the statement is the one being played.
    const RecordedAnswer* recorded = nullptr;
};

struct Statement {
    Op op;
    Call call = Call::Load;  // for Op::Call
    int line;
    // The integers in the order written; frames: T1, T2, STEP; name: the slot, 0 to 511 as
    // HostArrays.h numbers them.
    CallArguments args = {};
    float speedFrom = 0.0f;
    float speedTo = 0.0f;
    bool hasSpeed = false;  // frame/frames: a speed was given (else the last one carries on)
    bool ramp = false;      // frames: a second speed was given
    // frame: the vehicle state's other fields (location, pressures, current) as written, 0 where
    // not; its time and speed are args[0] and speedFrom.
    ats::VehicleState state{};
    // expect: the values checked; preset: the slots set (panel and sound names only).
    std::vector<Expectation> expectations;
    std::string name;  // name: the rest of the line; include: the file as written
    // start and horn: which of the host's words was written (a StartWord or HornWord, which
    // each host profile sends as its own number), or -1 for a number, sent as it is
    std::int8_t word = -1;
};

// A recording played as a scenario (RecordingStatements.h): what the summary and the choice of
// plug-in need of it. Its statements are numbered by the call that makes them, from 1.
struct RecordingFacts {
    std::string end;  // how its records end (RecordingReader::DescribeEnd)
    // The plug-in of its first load, as the recorder named it: its full path, size and SHA-256
    // (64 hexadecimal digits).
    std::string plugin;
    std::uint64_t pluginBytes = 0;
    std::string sha256;
    std::uint16_t machine = 0;  // the host's: atsrec::kMachineI386 or kMachineAmd64
};

// What the check of a whole file found out; the statements themselves are read again to play.
struct Scenario {
    std::string fileName;  // as named in messages
    std::string text;      // a scenario given as text; empty when it is read from fileName
    bool fromText = false;
    std::optional<RecordingFacts> recording;  // set when fileName is a recording, not text
    std::uint64_t statementCount = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t expectationCount = 0;
    std::int64_t plannedRunMs = 0;                 // the clock's forward movement over all frames
    std::array<std::string, kAllSlots> slotNames;  // from name statements; empty where none
    std::string host;                              // from a host statement; empty where none
    bool hasVehicle = false;                       // a vehicle statement is played
    // A vehicle statement from elsewhere (TakeDefaults), played after every load and reload
    // statement, on its line, as the simulator sends the vehicle spec after loading the plug-in.
    std::optional<Statement> vehicleAfterLoad;
    std::string
        defaultsText;  // the text of the defaults it took, for a process that reads it again
};

// Reads and checks the whole file in one pass, one line at a time. On faults returns false with
// each as "FILE:LINE:COLUMN: what is wrong" (the first kMaxReportedErrors, then a count). A
// recording (told by its first bytes, not its name) is read as the statements that make its
// calls again, each compared with what it recorded; its faults are "FILE: byte N: why".
bool ReadScenario(const std::string& path, Scenario& scenario, std::vector<std::string>& errors);

// The same for a scenario held in memory, named fileName in messages.
bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& scenario,
                   std::vector<std::string>& errors);

// Gives scenario what defaults (a scenario held in memory of name statements and at most one
// vehicle statement: atshost run --train's) has and it leaves open: the names of the slots it does
// not name, and the vehicle statement after every load and reload when it has none of its own.
// False with the reason in error when defaults cannot be read again.
bool TakeDefaults(Scenario& scenario, const Scenario& defaults, std::string& error);

// The statements of a checked scenario, in order, one at a time (with its vehicleAfterLoad after
// each load and reload).
class StatementStream {
  public:
    explicit StatementStream(const Scenario& scenario);
    ~StatementStream();
    StatementStream(const StatementStream&) = delete;
    StatementStream& operator=(const StatementStream&) = delete;

    // The next statement; false at the end, or with error() set when the file cannot be read
    // again or no longer says what was checked.
    bool Next(Statement& statement);
    const std::string& error() const { return error_; }

  private:
    struct Source;
    std::unique_ptr<Source> source_;
    std::string error_;
};

// A slot's name in trace columns and expectations: "panel[9]" or "sound[100]".
std::string SlotColumnName(int slot);

// A slot's label: its name from the scenario, else "panel[9]" or "sound[100]".
std::string SlotLabel(const Scenario& scenario, int slot);

// The number of frames a frames statement plays.
std::uint64_t FramesIn(const Statement& s);

// The time and speed of frame k (from 0) of a frames statement; lastSpeed where none was given.
// Inline: the replay asks both for every frame it plays.
inline std::int32_t FrameTime(const Statement& s, std::uint64_t k) {
    return static_cast<std::int32_t>(s.args[0] + static_cast<std::int64_t>(k) * s.args[2]);
}
inline float FrameSpeed(const Statement& s, std::uint64_t k, float lastSpeed) {
    if (!s.hasSpeed) return lastSpeed;
    if (!s.ramp || s.args[1] == s.args[0]) return s.speedFrom;
    // In double, with IEEE arithmetic on both builds, so the two builds ramp identically.
    const double fraction =
        static_cast<double>(FrameTime(s, k) - static_cast<std::int64_t>(s.args[0])) /
        (static_cast<double>(s.args[1]) - s.args[0]);
    return static_cast<float>(s.speedFrom +
                              (static_cast<double>(s.speedTo) - s.speedFrom) * fraction);
}

}  // namespace atshost
