// Sections: the checking pass; the playing pass; frame times and speeds.
#include "host/scenario/Scenario.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "host/platform/Files.h"
#include "host/scenario/ScenarioText.h"
#include "host/scenario/StatementParser.h"

namespace atshost {

namespace {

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
