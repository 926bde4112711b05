// Sections: the checking pass (the clock, the paths of included files, a file and the files it
// includes, a recording); the playing pass; slots, frame times and speeds.
#include "host/scenario/Scenario.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/platform/Files.h"
#include "host/recording/Recording.h"
#include "host/scenario/RecordingStatements.h"
#include "host/scenario/ScenarioText.h"
#include "host/scenario/StatementParser.h"
#include "host/text/Counted.h"

namespace atshost {

namespace {

// ---- The checking pass ----

// The clock's forward movement over the frames, as the run will add it up.
class ClockPlan {
  public:
    void Add(const Statement& s) {
        // A jump sets the clock: the time moves on from there.
        if (s.op == Op::Call && s.call == Call::Jump && !first_) last_ = s.args[0];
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

// A file's path as the file system library takes it: its plain strings are in the system's code
// page on Windows, which cannot spell every name.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// The file an include statement of includer names: relative to includer's folder unless absolute.
std::string IncludedPath(const std::string& includer, const std::string& written) {
    const std::filesystem::path path = PathOf(written);
    if (path.is_absolute()) return written;
    return Utf8Of(PathOf(includer).parent_path() / path);
}

// The file a path names, the same however it is written, to tell an include loop.
std::string FileIdentity(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(PathOf(path), ec);
    return ec ? Utf8Of(std::filesystem::absolute(PathOf(path), ec).lexically_normal())
              : Utf8Of(full);
}

// Where a slot was named.
struct Naming {
    std::string file;
    int line = 0;  // 0: not named
};

// Checks a whole scenario, and the files it includes as their include statements come.
class Checker {
  public:
    explicit Checker(Scenario& scenario) : scenario_(scenario) {}

    // Checks the lines of one file, faults going to parser. An included file (depth above 0)
    // holds name and include statements only.
    void File(LineReader& lines, Parser& parser, int depth) {
        reading_.push_back(FileIdentity(parser.fileName()));
        Statement s{};
        std::string_view line;
        bool tooLong;
        while (lines.Next(line, tooLong)) {
            if (tooLong) {
                parser.LineTooLong();
                continue;
            }
            if (!parser.Line(line, s)) continue;
            if (depth > 0 && s.op != Op::Name && s.op != Op::Include) {
                parser.Error(
                    "an included file holds name and include statements only; this one "
                    "is played");
                continue;
            }
            if (depth == 0) Count(s, parser);
            if (s.op == Op::Name) Name(s, parser);
            if (s.op == Op::Include) Include(s, parser, depth);
        }
        reading_.pop_back();
    }

    ClockPlan& clock() { return clock_; }

  private:
    // What the run will play: the statements, frames and expectations, the host statement and
    // the first call.
    void Count(const Statement& s, Parser& parser) {
        ++scenario_.statementCount;
        scenario_.frameCount += FramesIn(s);
        scenario_.expectationCount += s.expectations.size();
        clock_.Add(s);
        if (s.op == Op::Call && s.call == Call::Vehicle) scenario_.hasVehicle = true;
        if (s.op == Op::Host) {
            if (hostOn_ != 0) {
                parser.Error("the host is already chosen on line " + std::to_string(hostOn_));
            } else if (callOn_ != 0) {
                parser.Error("host must come before the first host call (line " +
                             std::to_string(callOn_) + ")");
            } else {
                hostOn_ = s.line;
                scenario_.host = s.name;
            }
        } else if (s.op != Op::Name && s.op != Op::Include && callOn_ == 0) {
            callOn_ = s.line;
        }
    }

    void Name(const Statement& s, Parser& parser) {
        const auto slot = static_cast<std::size_t>(s.args[0]);
        Naming& named = namedOn_[slot];
        if (named.line == 0) {
            named = {parser.fileName(), s.line};
            scenario_.slotNames[slot] = s.name;
        } else if (named.file == parser.fileName()) {
            parser.Error(SlotColumnName(s.args[0]) + " is already named on line " +
                         std::to_string(named.line));
        } else {
            parser.Error(SlotColumnName(s.args[0]) + " is already named at " + named.file + ":" +
                         std::to_string(named.line));
        }
    }

    // Reads the file an include statement names, as the statement's line stands in the file.
    void Include(const Statement& s, Parser& parser, int depth) {
        const std::string path = IncludedPath(parser.fileName(), s.name);
        std::error_code ec;
        if (depth + 1 > kMaxIncludeDepth) {
            return parser.ErrorAtArgument("includes nest deeper than " +
                                          std::to_string(kMaxIncludeDepth) + " files");
        }
        const std::string identity = FileIdentity(path);
        for (const std::string& open : reading_) {
            if (open == identity) {
                return parser.ErrorAtArgument("include loop: " + path + " is already being read");
            }
        }
        // A device or a pipe could be read for ever.
        if (std::filesystem::exists(PathOf(path), ec) &&
            !std::filesystem::is_regular_file(PathOf(path), ec)) {
            return parser.ErrorAtArgument("cannot include " + path + ": not a regular file");
        }
        const OpenedFile file(OpenStream(path, "rb"));
        if (!file) {
            return parser.ErrorAtArgument("cannot read " + path + ": " + std::strerror(errno));
        }
        LineReader lines(file.get());
        Parser included(
            path, " (included from " + parser.fileName() + ":" + std::to_string(s.line) + ")");
        File(lines, included, depth + 1);
        if (lines.failed()) {
            included.ErrorAtArgument("cannot read: " + std::string(std::strerror(errno)));
        }
        parser.Absorb(included);
    }

    Scenario& scenario_;
    ClockPlan clock_;
    std::array<Naming, kAllSlots> namedOn_{};
    int hostOn_ = 0;                    // the line of the host statement
    int callOn_ = 0;                    // the line of the first statement that is played
    std::vector<std::string> reading_;  // the files being read, the outermost first
};

bool Check(LineReader& lines, Scenario& scenario, std::vector<std::string>& errors) {
    Parser parser(scenario.fileName);
    Checker checker(scenario);
    checker.File(lines, parser, 0);
    scenario.plannedRunMs = checker.clock().ms();
    errors = std::move(parser.errors());
    if (lines.failed()) {
        errors.push_back(scenario.fileName + ": cannot read: " + std::strerror(errno));
    }
    if (parser.errorCount() > static_cast<std::uint64_t>(kMaxReportedErrors)) {
        errors.push_back(
            scenario.fileName + ": " +
            Counted(parser.errorCount() - kMaxReportedErrors, "more error", "more errors") +
            " not shown");
    }
    return errors.empty();
}

// A recording, checked as a scenario is: every statement read once, and the plug-in it holds.
bool CheckRecording(Scenario& scenario, std::vector<std::string>& errors) {
    RecordingStatements statements(RecordedChecks::kWhole);
    std::string error;
    if (!statements.Open(scenario.fileName, error)) return (errors.push_back(error), false);
    ClockPlan clock;
    for (Statement s{}; statements.Next(s);) {
        ++scenario.statementCount;
        scenario.frameCount += FramesIn(s);
        scenario.expectationCount += s.expectations.size();
        clock.Add(s);
    }
    if (!statements.error().empty()) return (errors.push_back(statements.error()), false);
    const RecordingReader& reader = statements.reader();
    const std::vector<RecordedSession>& sessions = reader.sessions();
    // Calls the recorder could pass to no plug-in are no plug-in's answers to compare with.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].outcome == atsrec::Outcome::kLoaded) continue;
        errors.push_back(scenario.fileName + ": byte " + std::to_string(sessions[i].offset) +
                         ": load " + std::to_string(i + 1) +
                         " of the recorder passed the calls to no plug-in: " + sessions[i].message +
                         " (atshost explain shows what the host did)");
    }
    if (!errors.empty()) return false;
    scenario.plannedRunMs = clock.ms();
    RecordingFacts facts;
    facts.end = reader.DescribeEnd();
    facts.machine = reader.host().machine;
    if (!sessions.empty()) {
        facts.plugin = sessions[0].plugin;
        facts.pluginBytes = sessions[0].pluginBytes;
        facts.sha256 = sessions[0].Sha256Text();
    }
    scenario.recording = std::move(facts);
    return true;
}

}  // namespace

bool ReadScenario(const std::string& path, Scenario& scenario, std::vector<std::string>& errors) {
    scenario = Scenario{};
    scenario.fileName = path;
    errors.clear();
    if (LooksLikeRecording(path)) return CheckRecording(scenario, errors);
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
    std::optional<Statement> vehicleAfterLoad;
    int vehicleDue = 0;  // the line of the load that the vehicle statement is to follow; 0: none
    std::unique_ptr<RecordingStatements> recording;  // in place of the lines, for a recording

    Source(std::FILE* f, const Scenario& s)
        : file(f),
          lines(f),
          parser(s.fileName),
          expected(s.statementCount),
          vehicleAfterLoad(s.vehicleAfterLoad) {}
    Source(std::string_view text, const Scenario& s)
        : file(nullptr),
          lines(text),
          parser(s.fileName),
          expected(s.statementCount),
          vehicleAfterLoad(s.vehicleAfterLoad) {}
    ~Source() {
        if (file != nullptr) std::fclose(file);
    }
};

StatementStream::StatementStream(const Scenario& scenario) {
    if (scenario.recording) {
        source_ = std::make_unique<Source>(std::string_view(), scenario);
        source_->recording = std::make_unique<RecordingStatements>(RecordedChecks::kWhole);
        if (!source_->recording->Open(scenario.fileName, error_)) {
            error_ = scenario.fileName + ": cannot read again: " + error_;
        }
        return;
    }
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
    if (src.vehicleDue != 0) {
        statement = *src.vehicleAfterLoad;
        statement.line = src.vehicleDue;
        src.vehicleDue = 0;
        return true;
    }
    const std::string changed = src.parser.fileName() + ": changed while it was played (";
    if (src.recording) {
        if (src.recording->Next(statement) && ++src.seen <= src.expected) return true;
        if (!src.recording->error().empty()) {
            error_ = changed + src.recording->error() + ")";
        } else if (src.seen != src.expected) {
            error_ = changed + std::to_string(src.expected) + " statements checked, " +
                     (src.seen > src.expected ? "more" : std::to_string(src.seen)) + " found)";
        }
        return false;
    }
    std::string_view line;
    bool tooLong;
    while (src.lines.Next(line, tooLong)) {
        if (tooLong) {
            src.parser.LineTooLong();
        } else if (src.parser.Line(line, statement)) {
            if (++src.seen > src.expected) break;
            const bool loads = statement.op == Op::Call &&
                               (statement.call == Call::Load || statement.call == Call::Reload);
            if (loads && src.vehicleAfterLoad) src.vehicleDue = statement.line;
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
        error_ = changed + Counted(src.expected, "statement", "statements") + " checked, " +
                 (src.seen > src.expected ? "more" : std::to_string(src.seen)) + " found)";
    }
    return false;
}

bool TakeDefaults(Scenario& scenario, const Scenario& defaults, std::string& error) {
    scenario.defaultsText = defaults.text;
    for (std::size_t slot = 0; slot < scenario.slotNames.size(); ++slot) {
        if (scenario.slotNames[slot].empty()) scenario.slotNames[slot] = defaults.slotNames[slot];
    }
    if (scenario.hasVehicle || !defaults.hasVehicle) return true;
    StatementStream statements(defaults);
    for (Statement s{}; statements.Next(s);) {
        if (s.op == Op::Call && s.call == Call::Vehicle) scenario.vehicleAfterLoad = s;
    }
    error = statements.error();
    return error.empty();
}

// ---- Slots, frame times and speeds ----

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
