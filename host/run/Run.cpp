// Sections: the scratch trace (recorder and reader); the case log; sound counts; the player (the
// run loop and its call sites); playing a scenario; the CSV trace and its golden comparison; the
// summary.
#include "host/run/Run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "host/calls/SameSlots.h"
#include "host/hosts/HostOutcome.h"
#include "host/hosts/ProfiledPlugin.h"
#include "host/outputs/Chart.h"
#include "host/outputs/HtmlPage.h"
#include "host/platform/Files.h"
#include "host/platform/Progress.h"
#include "host/run/FrameView.h"

namespace atshost {

namespace {

// The longest text of a host sound action in a trace cell.
constexpr int kActionCellChars = 32;
constexpr int kScanBlock = 8;   // slots the change scan compares at once
constexpr int kScanChunk = 64;  // slots passed over at once when none of them changed
constexpr std::size_t kCacheLine = 64;
static_assert(kHostSlots % kScanChunk == 0 && kScanChunk % kScanBlock == 0);

// The host's arrays start at zero, wherever they lie.
std::int32_t* Zeroed(std::int32_t* array) {
    std::fill_n(array, kHostSlots, 0);
    return array;
}

// The trace is recorded in a compact scratch file while the run goes on (a frame costs a few
// bytes, not a row), and turned into CSV at the end, once it is known which slots get a column.
// The file starts with a flags byte; then come records, each after a kind byte. A frame record
// is its time, speed, the four handle fields, the number of slots touched, then each as its slot
// number and value, and with kTraceActions the number of sound actions of the host, each as slot,
// action and volume. Most frames differ from the one before only in their time: a run record of
// a count and a step stands for that many frames that repeat the last one, each later by the
// step (in uint32 arithmetic, so that any two times give one).
//
// The frames come in parts of kPartFrames, so that the CSV can be made a part on each of several
// threads at once: a part starts with a part record, the number of slots that hold anything but
// zero and each as its slot number and value, which is all a line needs of the frames before,
// and its first frame is a frame record. The file ends with the offset of each part (uint64),
// then a trailer of kTrailerBytes: a byte per slot that got a value column, a byte per sound
// slot the host acted on, the number of frames (which gives the number of parts), and
// kTrailerMark.
constexpr std::uint8_t kTraceActions = 1;
enum TraceRecord : std::uint8_t { kFrameRecord, kRunRecord, kPartRecord };
constexpr std::uint64_t kPartFrames = 8192;
// A part's first frame can show the progress line.
static_assert(Progress::kFramesBetween % kPartFrames == 0);
constexpr std::uint32_t kLongestRun = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kTrailerMark = 0x54535441;  // "ATST"
struct TraceTrailer {
    std::uint8_t column[kAllSlots];
    std::uint8_t acted[ats::kHostArraySize];
    std::uint64_t frames;
    std::uint32_t mark;
};
constexpr std::uint64_t kTrailerBytes =
    kAllSlots + ats::kHostArraySize + sizeof(std::uint64_t) + sizeof(std::uint32_t);

std::uint64_t PartsOf(std::uint64_t frames) { return (frames + kPartFrames - 1) / kPartFrames; }

constexpr std::size_t kScratchBuffer = 1 << 16;  // bytes of the scratch trace per read or write

class TraceRecorder {
  public:
    // With actions, a column per sound slot tells what the host did with it on each frame.
    TraceRecorder(const std::string& scratchPath, bool actions)
        : path_(scratchPath), actions_(actions), file_(OpenStream(scratchPath, "wb")) {
        const std::uint8_t flags = actions ? kTraceActions : 0;
        if (file_ != nullptr) Put(&flags, sizeof flags);
    }
    ~TraceRecorder() {
        if (file_ == nullptr) return;
        Flush();
        std::fclose(file_);
    }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    bool ok() const { return file_ != nullptr; }

    void Frame(const FrameView& f) {
        if (partLeft_ == 0) StartPart();
        --partLeft_;
        const ats::HandleCommand& c = f.command;
        std::int32_t speed;
        std::memcpy(&speed, &f.speed, sizeof speed);
        const bool quiet = f.touchedCount == 0 && (!actions_ || f.soundEventCount == 0);
        if (quiet && Repeats(f.time, speed, c)) return;
        EndRun();
        const std::int32_t head[6] = {f.time, speed, c.brake, c.power, c.reverser, c.constantSpeed};
        std::memcpy(last_, head, sizeof head);
        haveLast_ = true;
        std::uint16_t count = static_cast<std::uint16_t>(f.touchedCount);
        PutKind(kFrameRecord);
        Put(head, sizeof head);
        Put(&count, sizeof count);
        for (int i = 0; i < f.touchedCount; ++i) {
            const std::uint16_t slot = f.touched[i];
            const std::int32_t value = SlotValue(f, slot);
            Put(&slot, sizeof slot);
            Put(&value, sizeof value);
            trailer_.column[slot] = 1;
            values_[slot] = value;
        }
        if (!actions_) return;
        const std::uint16_t events = static_cast<std::uint16_t>(f.soundEventCount);
        Put(&events, sizeof events);
        for (int i = 0; i < f.soundEventCount; ++i) {
            const SoundEvent& e = f.soundEvents[i];
            const std::uint8_t action = static_cast<std::uint8_t>(e.action);
            Put(&e.slot, sizeof e.slot);
            Put(&action, sizeof action);
            Put(&e.volume, sizeof e.volume);
            if (e.slot < ats::kHostArraySize) trailer_.acted[e.slot] = 1;
        }
    }

    bool Close(std::string& error) {
        EndRun();
        Put(parts_.data(), parts_.size() * sizeof parts_[0]);
        trailer_.frames = parts_.size() * kPartFrames - partLeft_;
        trailer_.mark = kTrailerMark;
        Put(trailer_.column, sizeof trailer_.column);
        Put(trailer_.acted, sizeof trailer_.acted);
        Put(&trailer_.frames, sizeof trailer_.frames);
        Put(&trailer_.mark, sizeof trailer_.mark);
        Flush();
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (written && closed) return true;
        return (error = path_ + ": cannot write the scratch trace: " + std::strerror(errno), false);
    }

  private:
    // Before the part's first frame, which is a frame record.
    void StartPart() {
        EndRun();
        partLeft_ = kPartFrames;
        haveLast_ = false;
        parts_.push_back(flushed_ + used_);
        PutKind(kPartRecord);
        std::uint16_t count = 0;
        for (const std::int32_t value : values_) count += value != 0;
        Put(&count, sizeof count);
        for (std::uint16_t slot = 0; slot < kAllSlots; ++slot) {
            if (values_[slot] == 0) continue;
            Put(&slot, sizeof slot);
            Put(&values_[slot], sizeof values_[slot]);
        }
    }
    // Whether a frame with nothing touched and no actions extends the current run.
    bool Repeats(std::int32_t time, std::int32_t speed, const ats::HandleCommand& c) {
        // Nearly every frame repeats: one test for the five fields, not a branch each.
        const auto differs = static_cast<std::uint32_t>(
            (speed ^ last_[1]) | (c.brake ^ last_[2]) | (c.power ^ last_[3]) |
            (c.reverser ^ last_[4]) | (c.constantSpeed ^ last_[5]));
        if (!haveLast_ || differs != 0) return false;
        const std::uint32_t step =
            static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(last_[0]);
        if (run_ > 0 && (step != step_ || run_ == kLongestRun)) return false;
        step_ = step;
        ++run_;
        last_[0] = time;
        return true;
    }
    void EndRun() {
        if (run_ == 0) return;
        PutKind(kRunRecord);
        Put(&run_, sizeof run_);
        Put(&step_, sizeof step_);
        run_ = 0;
    }

    void PutKind(TraceRecord kind) { Put(&kind, sizeof kind); }
    // A frame is a dozen small records: they go to the file in large writes, not one call each.
    void Put(const void* data, std::size_t size) {
        const char* from = static_cast<const char*>(data);
        // Only the parts' offsets, at the end, may be more than the buffer holds.
        while (buffer_.size() - used_ < size) {
            const std::size_t n = buffer_.size() - used_;
            std::memcpy(buffer_.data() + used_, from, n);
            used_ += n;
            from += n;
            size -= n;
            Flush();
        }
        std::memcpy(buffer_.data() + used_, from, size);
        used_ += size;
    }
    void Flush() {
        if (used_ != 0) std::fwrite(buffer_.data(), 1, used_, file_);
        flushed_ += used_;
        used_ = 0;
    }

    std::string path_;
    bool actions_;
    std::FILE* file_;
    TraceTrailer trailer_{};
    std::int32_t values_[kAllSlots] = {};  // each slot's value as the frames so far left it
    std::vector<std::uint64_t> parts_;     // the offset of each part's record
    std::uint32_t partLeft_ = 0;           // frames the current part has room for
    std::int32_t last_[6] = {};  // the last frame record's head, with the run's latest time
    bool haveLast_ = false;
    std::uint32_t run_ = 0;  // frames of the current run, not yet written
    std::uint32_t step_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kScratchBuffer);
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;  // bytes handed to the file
};

// One part of a scratch trace, read back frame by frame; several parts can be read at once.
class TraceReader {
  public:
    // The part from offset begin to offset end, with the host's actions if actions.
    TraceReader(const FileAtOffsets& file, bool actions, std::uint64_t begin, std::uint64_t end)
        : file_(file), actions_(actions), at_(begin), end_(end) {}
    TraceReader(const TraceReader&) = delete;
    TraceReader& operator=(const TraceReader&) = delete;

    // Reads the part record into values, which are all zero before: false if it is damaged.
    bool Part(std::int32_t* values) {
        std::uint8_t kind;
        std::uint16_t count;
        if (!Read(&kind, sizeof kind) || kind != kPartRecord || !Read(&count, sizeof count) ||
            count > kAllSlots) {
            return (damaged_ = true, false);
        }
        for (int i = 0; i < count; ++i) {
            std::uint16_t slot;
            std::int32_t value;
            if (!Read(&slot, sizeof slot) || !Read(&value, sizeof value) || slot >= kAllSlots) {
                return (damaged_ = true, false);
            }
            values[slot] = value;
        }
        return true;
    }

    // The next frame: false at the end, with damaged() when the file ends inside one. With
    // actions, cells gets the host's action on each sound slot ("" where none): pass the same
    // cells, all empty at first, to every call, as only the cells set before are emptied.
    bool Next(std::int32_t (&head)[6], std::uint16_t& count, std::uint16_t* slots,
              std::int32_t* values, char (*cells)[kActionCellChars]) {
        if (run_ == 0) {
            std::uint8_t kind;
            if (!Read(&kind, sizeof kind)) return false;
            if (kind == kRunRecord) {
                if (!haveLast_ || !Read(&run_, sizeof run_) || run_ == 0 ||
                    !Read(&step_, sizeof step_)) {
                    return (damaged_ = true, false);
                }
            } else if (kind != kFrameRecord) {
                return (damaged_ = true, false);
            }
        }
        if (run_ > 0) {
            --run_;
            std::memcpy(head, last_, sizeof head);
            head[0] = last_[0] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(head[0]) + step_);
            count = 0;
            Empty(cells);
            return true;
        }
        if (!Read(head, sizeof head)) return (damaged_ = true, false);
        std::memcpy(last_, head, sizeof head);
        haveLast_ = true;
        if (!Read(&count, sizeof count) || count > kAllSlots) {
            return (damaged_ = true, false);
        }
        for (int i = 0; i < count; ++i) {
            if (!Read(&slots[i], sizeof slots[i]) || !Read(&values[i], sizeof values[i]) ||
                slots[i] >= kAllSlots) {
                return (damaged_ = true, false);
            }
        }
        if (!actions_) return true;
        Empty(cells);
        std::uint16_t events;
        if (!Read(&events, sizeof events)) return (damaged_ = true, false);
        events_ = events;
        for (int i = 0; i < events; ++i) {
            SoundEvent e;
            std::uint8_t action;
            if (!Read(&e.slot, sizeof e.slot) || !Read(&action, sizeof action) ||
                !Read(&e.volume, sizeof e.volume) || e.slot >= ats::kHostArraySize ||
                action > static_cast<std::uint8_t>(SoundAction::NotACommand)) {
                return (damaged_ = true, false);
            }
            e.action = static_cast<SoundAction>(action);
            const bool wasEmpty = cells[e.slot][0] == '\0';
            FormatSoundEvent(e, cells[e.slot], kActionCellChars);
            if (wasEmpty && cells[e.slot][0] != '\0') filled_[filledCount_++] = e.slot;
        }
        return true;
    }
    // The number of the host's sound actions on the frame Next gave.
    int events() const { return events_; }
    // Takes up to most of the frames that follow in a run, each the last one but later by step
    // (in uint32 arithmetic), as Next would give them; returns how many.
    std::uint32_t TakeRepeats(std::uint32_t most, std::uint32_t& step) {
        const std::uint32_t n = std::min(run_, most);
        run_ -= n;
        step = step_;
        last_[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(last_[0]) + n * step_);
        return n;
    }
    // Whether the part ended inside a record or a run, or could not be read.
    bool damaged() const { return damaged_; }
    // Whether the part has been read to its end.
    bool ended() const { return run_ == 0 && next_ == used_ && at_ == end_; }

  private:
    // Empties the action cells the frame before set, and no others.
    void Empty(char (*cells)[kActionCellChars]) {
        for (int i = 0; i < filledCount_; ++i) cells[filled_[i]][0] = '\0';
        filledCount_ = 0;
        events_ = 0;
    }
    // The frames' small records come out of large reads, not one call each.
    bool Read(void* to, std::size_t size) {
        char* out = static_cast<char*>(to);
        while (size > 0) {
            if (next_ == used_) {
                next_ = 0;
                used_ =
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - at_));
                if (used_ == 0) return false;
                if (!file_.ReadAt(at_, buffer_.data(), used_)) {
                    return (used_ = 0, damaged_ = true, false);
                }
                at_ += used_;
            }
            const std::size_t n = std::min(size, used_ - next_);
            std::memcpy(out, buffer_.data() + next_, n);
            next_ += n;
            out += n;
            size -= n;
        }
        return true;
    }

    const FileAtOffsets& file_;
    bool actions_;
    std::uint64_t at_;   // of the next read
    std::uint64_t end_;  // of the part
    bool damaged_ = false;
    std::int32_t last_[6] = {};  // the last frame's head
    bool haveLast_ = false;
    std::uint32_t run_ = 0;  // frames of a run record still to give
    std::uint32_t step_ = 0;
    int events_ = 0;
    std::uint16_t filled_[ats::kHostArraySize];  // the action cells set on the last frame
    int filledCount_ = 0;
    std::vector<char> buffer_ = std::vector<char>(kScratchBuffer);
    std::size_t next_ = 0;
    std::size_t used_ = 0;
};

// Each expect statement's outcome, one record per line, so that CI reports need no memory per
// expectation: "C LINE HELD FAILED TEXT", then "F MESSAGE" for each listed failure.
class CaseLog {
  public:
    explicit CaseLog(const std::string& path) : file_(OpenStream(path, "wb")) {}
    ~CaseLog() {
        if (file_ != nullptr) std::fclose(file_);
    }
    CaseLog(const CaseLog&) = delete;
    CaseLog& operator=(const CaseLog&) = delete;
    bool ok() const { return file_ != nullptr; }

    void Checked(const std::string& failure) {
        if (failure.empty()) {
            ++held_;
        } else {
            ++failed_;
            if (failures_.size() < kMaxListedFailures) failures_.push_back(failure);
        }
    }

    // A result that is no expect statement's, such as an invalid mark no statement expected.
    void Result(int line, const std::string& text, std::uint64_t failed,
                const std::vector<std::string>& failures) {
        std::fprintf(file_, "C %d 0 %llu %s\n", line, static_cast<unsigned long long>(failed),
                     text.c_str());
        for (const std::string& f : failures) std::fprintf(file_, "F %s\n", f.c_str());
    }

    void Statement(const atshost::Statement& s) {
        std::string text = "expect";
        for (const Expectation& e : s.expectations) text += " " + e.text;
        std::fprintf(file_, "C %d %llu %llu %s\n", s.line, static_cast<unsigned long long>(held_),
                     static_cast<unsigned long long>(failed_), text.c_str());
        for (const std::string& f : failures_) std::fprintf(file_, "F %s\n", f.c_str());
        held_ = failed_ = 0;
        failures_.clear();
    }

  private:
    std::FILE* file_;
    std::uint64_t held_ = 0, failed_ = 0;
    std::vector<std::string> failures_;
};

// Counts, per sound slot, the frames on which it held each command. Runs of one value are counted
// when they end, so a frame costs nothing for slots that did not change, and a frame that
// touched no slot need not be shown.
class SoundCounter {
  public:
    explicit SoundCounter(bool markUnwritten) : markUnwritten_(markUnwritten) {
        for (std::uint64_t& since : since_) since = 1;
    }

    void Frame(const FrameView& f) {
        if (markUnwritten_) {
            for (int i = 0; i < f.touchedCount; ++i) {
                if (f.touched[i] < kSoundBase) continue;
                changed_[f.touched[i] - kSoundBase] = true;
                Add(f.touched[i] - kSoundBase, SlotValue(f, f.touched[i]), 1);
            }
            return;
        }
        for (int i = 0; i < f.touchedCount; ++i) {
            const int slot = f.touched[i] - kSoundBase;
            if (slot < 0) continue;
            Close(slot, f.index);
            changed_[slot] = true;
            value_[slot] = f.sound[slot];
        }
    }

    // After the run's last frame, its number given.
    std::vector<std::pair<int, SoundCounts>> Finish(std::uint64_t frames) {
        std::vector<std::pair<int, SoundCounts>> result;
        for (int slot = 0; slot < kHostSlots; ++slot) {
            if (!markUnwritten_) Close(slot, frames + 1);
            if (changed_[slot]) result.emplace_back(slot, counts_[slot]);
        }
        return result;
    }

  private:
    void Add(int slot, std::int32_t value, std::uint64_t frames) {
        SoundCounts& c = counts_[slot];
        if (value == ats::kSoundStop) {
            c.stop += frames;
        } else if (value == ats::kSoundLoop) {
            c.loop += frames;
        } else if (value == ats::kSoundPlayOnce) {
            c.once += frames;
        } else if (value != ats::kSoundContinue) {
            c.other += frames;
        }
    }

    // The slot's value has held from frame since_[slot] on; the run ends before frame `until`.
    // Counted for every slot, but reported only for those the plug-in changed.
    void Close(int slot, std::uint64_t until) {
        if (until > since_[slot]) Add(slot, value_[slot], until - since_[slot]);
        since_[slot] = until;
    }

    bool markUnwritten_;
    bool changed_[kHostSlots] = {};
    std::int32_t value_[kHostSlots] = {};
    std::uint64_t since_[kHostSlots];  // first frame of each slot's current value
    SoundCounts counts_[kHostSlots] = {};
};

// The host's side of one run: its arrays, the plug-in's last answers, and the recorders. Every
// call into the plug-in is made in Call or Frame.
class Player {
  public:
    Player(const Scenario& scenario, const HostProfile& profile, bool chosen, Plugin& plugin,
           const RunOptions& options, RunReport& report)
        : scenario_(scenario),
          host_(profile, plugin, options.markUnwritten, kUnwrittenMarker),
          plugin_(host_),
          outcome_(profile, chosen, scenario.fileName),
          options_(options),
          report_(report),
          sounds_(options.markUnwritten),
          progress_(options.showProgress, scenario.frameCount, "playing") {}

    bool Open() {
        if (!options_.traceScratchPath.empty()) {
            trace_ = std::make_unique<TraceRecorder>(options_.traceScratchPath, outcome_.chosen());
            if (!trace_->ok()) {
                report_.error = options_.traceScratchPath +
                                ": cannot write the scratch trace: " + std::strerror(errno);
                return false;
            }
        }
        if (!options_.caseLogPath.empty()) {
            cases_ = std::make_unique<CaseLog>(options_.caseLogPath);
            if (!cases_->ok()) {
                report_.error = options_.caseLogPath + ": cannot write: " + std::strerror(errno);
                return false;
            }
        }
        if (!options_.chartPath.empty()) {
            chart_ = std::make_unique<ChartRecorder>(scenario_, options_.markUnwritten);
        }
        if (!options_.htmlPath.empty()) {
            html_ = std::make_unique<HtmlRecorder>(scenario_, options_.markUnwritten,
                                                   outcome_.chosen() ? &host_.profile() : nullptr,
                                                   options_.htmlPath);
            if (!html_->ok()) return (report_.error = html_->error(), false);
        }
        recorded_ = trace_ || chart_ || html_ || options_.observer;
        return true;
    }

    void Play(const Statement& s) {
        line_ = s.line;
        if (options_.position) options_.position->line = s.line;
        switch (s.op) {
            case Op::Frame:
                lastSpeed_ = s.hasSpeed ? s.speedFrom : lastSpeed_;
                Frame(s.args[0], lastSpeed_);
                return;
            case Op::Frames: {
                const std::uint64_t n = FramesIn(s);
                for (std::uint64_t k = 0; k < n && !Interrupted(); ++k) {
                    lastSpeed_ = FrameSpeed(s, k, lastSpeed_);
                    Frame(FrameTime(s, k), lastSpeed_);
                }
                return;
            }
            case Op::Expect:
                for (const Expectation& e : s.expectations) Check(s, e);
                if (cases_) cases_->Statement(s);
                if (options_.observer) options_.observer->Call(s);
                if (html_) html_->Call(s);
                if (chart_) chart_->Call(s);
                return;
            case Op::Name:
            case Op::Host:
                return;
            default: {
                // Every recorder sees the call as the host makes it, a start or horn word as
                // the host's number.
                if (s.word >= 0) sent_ = AsSent(host_.profile(), s);
                const Statement& call = s.word < 0 ? s : sent_;
                if (options_.observer) options_.observer->Call(call);
                if (html_) html_->Call(call);
                if (chart_) chart_->Call(call);
                if (const std::optional<std::int32_t> version = SendCall(plugin_, call)) {
                    version_ = *version;
                    haveVersion_ = true;
                }
                outcome_.Take(host_, s.line, 0);
                return;
            }
        }
    }

    int line() const { return line_; }

    bool Finish(const StatementStream& statements) {
        report_.sounds = sounds_.Finish(report_.frames);
        // A refusal or invalid mark no expect statement covered: the plug-in would not work there.
        for (const std::string& failure : outcome_.uncovered()) {
            if (report_.failures.size() < kMaxListedFailures) report_.failures.push_back(failure);
        }
        report_.failed += outcome_.uncoveredCount();
        for (const bool refused : {true, false}) {
            if (!cases_ || outcome_.uncoveredCount(refused) == 0) continue;
            const std::string host(host_.profile().name);
            cases_->Result(outcome_.firstUncoveredLine(refused),
                           refused ? host + " refuses the plug-in (no expect refused)"
                                   : host + " marks the plug-in invalid (no expect invalid)",
                           outcome_.uncoveredCount(refused), outcome_.uncovered(refused));
        }
        bool soundChanged[ats::kHostArraySize] = {};
        for (const auto& slot : report_.sounds) soundChanged[slot.first] = true;
        report_.hostSummary = outcome_.Summary(soundChanged);
        if (!statements.error().empty()) return (report_.error = statements.error(), false);
        // Only a run that reached the scenario's end writes its outputs.
        if (!report_.completed) return true;
        std::string error;
        if (trace_ && !trace_->Close(error)) return (report_.error = error, false);
        if (chart_ && !chart_->Write(options_.chartPath, error)) {
            return (report_.error = error, false);
        }
        if (html_ && !html_->Write(error)) return (report_.error = error, false);
        return true;
    }

  private:
    void Frame(std::int32_t time, float speed) {
        const bool marked = options_.markUnwritten;
        if (marked) {
            for (int i = 0; i < kHostSlots; ++i) panel_[i] = sound_[i] = kUnwrittenMarker;
        }
        ats::VehicleState vehicle{};
        vehicle.speed = speed;
        vehicle.time = time;
        if (options_.position) options_.position->frame = report_.frames + 1;
        last_ = host_.CallElapse(vehicle, panel_, sound_);
        // What does not read the arrays comes first: the plug-in's last stores to them are still
        // on their way to the cache, and a wide load over a narrow store waits until it is there.
        if (report_.frames > 0 && time > lastTime_) {
            report_.simulatedMs += static_cast<std::int64_t>(time) - lastTime_;
        }
        lastTime_ = time;
        ++report_.frames;
        progress_.Frame(report_.frames);
        // Each array is compared once with the frame before's: the host's sound model takes the
        // sound array's result instead of comparing the array again with its own copy.
        int n = 0;
        if (marked) {
            host_.ReadSounds(sound_, Compared::NotCompared);
            n = Scan(sound_, kSoundBase, Scan(panel_, 0, 0));
        } else {
            const bool panelSame = Unchanged(panel_, 0);
            const bool soundSame = Unchanged(sound_, kSoundBase);
            host_.ReadSounds(sound_, soundSame ? Compared::Same : Compared::Changed);
            if (!panelSame) n = Scan(panel_, 0, n);
            if (!soundSame) n = Scan(sound_, kSoundBase, n);
        }
        if (host_.hasNotes()) outcome_.Take(host_, line_, report_.frames);  // seldom on a frame
        if (host_.soundEventCount() > 0) {
            outcome_.Sounds(host_.soundEvents(), host_.soundEventCount(), report_.frames);
        }
        if (n == 0 && !recorded_) return;  // the sound counts have nothing to take either
        const FrameView view{report_.frames,
                             report_.simulatedMs,
                             time,
                             speed,
                             last_,
                             panel_,
                             sound_,
                             touched_,
                             n,
                             host_.soundEvents(),
                             host_.soundEventCount()};
        if (trace_) trace_->Frame(view);
        if (chart_) chart_->Frame(view);
        sounds_.Frame(view);
        if (options_.observer) options_.observer->Frame(view);
        if (html_) html_->Frame(view);
    }

    // Whether an array holds what it held after the frame before (its slots in previous_ from
    // base).
    bool Unchanged(const std::int32_t* array, int base) const {
        return SameSlotsSparse<kHostSlots>(array, previous_ + base, nonzero_[base / kHostSlots]);
    }

    // Appends the slots of one array that changed (or, marking unwritten slots, were written) to
    // touched_ from index n, and returns the new count; unmarked, the caller has found the array
    // changed. A frame changes few slots, so a chunk equal to its reference is passed over with
    // one vector comparison (host/calls/SameSlots.h); only a chunk that differs is searched, eight
    // slots at a time.
    int Scan(const std::int32_t* array, int base, int n) {
        static constexpr auto kMarkers = [] {
            std::array<std::int32_t, kScanChunk> markers{};
            markers.fill(kUnwrittenMarker);
            return markers;
        }();
        std::int32_t* previous = previous_ + base;
        const bool marked = options_.markUnwritten;
        const int first = n;
        for (int chunk = 0; chunk < kHostSlots; chunk += kScanChunk) {
            const std::int32_t* reference = marked ? kMarkers.data() : previous + chunk;
            if (SameSlots<kScanChunk>(array + chunk, reference)) continue;
            for (int block = chunk; block < chunk + kScanChunk; block += kScanBlock) {
                const std::int32_t* blockReference = marked ? kMarkers.data() : previous + block;
                std::uint32_t differs = 0;
#pragma GCC unroll 8
                for (int i = 0; i < kScanBlock; ++i) {
                    differs |= static_cast<std::uint32_t>(array[block + i] ^ blockReference[i]);
                }
                if (differs == 0) continue;
                for (int i = block; i < block + kScanBlock; ++i) {
                    if (array[i] == (marked ? kUnwrittenMarker : previous[i])) continue;
                    touched_[n++] = static_cast<std::uint16_t>(base + i);
                    previous[i] = array[i];
                }
            }
        }
        if (!marked) MapZeros(base, first, n);
        return n;
    }

    // Keeps nonzero_ for the blocks of previous_ that the touched slots from `first` to `end`
    // fall in.
    void MapZeros(int base, int first, int end) {
        std::uint32_t& map = nonzero_[base / kHostSlots];
        for (int i = first; i < end; ++i) {
            const int block = (touched_[i] - base) / kSparseBlock;
            const std::int32_t* slots = previous_ + base + block * kSparseBlock;
            std::int32_t any = 0;
            for (int k = 0; k < kSparseBlock; ++k) any |= slots[k];
            const std::uint32_t bit = std::uint32_t{1} << block;
            map = any != 0 ? map | bit : map & ~bit;
        }
    }

    void Check(const Statement& s, const Expectation& e) {
        const std::string failure = Failure(e);
        const std::string where = failure.empty()
                                      ? std::string()
                                      : scenario_.fileName + ":" + std::to_string(s.line) + ": ";
        if (failure.empty()) {
            ++report_.held;
        } else {
            ++report_.failed;
            if (report_.failures.size() < kMaxListedFailures) {
                report_.failures.push_back(where + failure);
            }
        }
        if (cases_) cases_->Checked(failure.empty() ? failure : where + failure);
        if (options_.observer) options_.observer->Checked(s, e, failure);
        if (html_) html_->Checked(s, e, failure);
        if (chart_) chart_->Checked(s, e, failure);
    }

    // What is wrong with an expectation on the run so far; empty when it holds.
    std::string Failure(const Expectation& e) {
        if (e.what == Expected::Refused || e.what == Expected::Invalid) {
            return outcome_.Check(e.what == Expected::Refused);
        }
        if (outcome_.refused()) {
            return "expected " + e.text + ", but " + std::string(host_.profile().name) +
                   " refused the plug-in on line " + std::to_string(outcome_.refusedLine());
        }
        bool known = report_.frames > 0;
        std::int32_t got = 0;
        switch (e.what) {
            case Expected::Brake:
                got = last_.brake;
                break;
            case Expected::Power:
                got = last_.power;
                break;
            case Expected::Reverser:
                got = last_.reverser;
                break;
            case Expected::Panel:
                got = panel_[e.slot];
                break;
            case Expected::Sound:
                got = sound_[e.slot];
                break;
            case Expected::Version:
                known = haveVersion_;
                got = version_;
                break;
            case Expected::Refused:
            case Expected::Invalid:
                break;
        }
        const std::string expected = "expected " + e.text;
        if (!known) {
            return expected + ", but " +
                   (e.what == Expected::Version ? "no version was asked for yet"
                                                : "no frame has run yet");
        }
        const bool slot = e.what == Expected::Panel || e.what == Expected::Sound;
        if (options_.markUnwritten && slot && got == kUnwrittenMarker) {
            return expected + ", but the plug-in did not write " +
                   SlotColumnName(e.what == Expected::Panel ? e.slot : kSoundBase + e.slot) +
                   " on the last frame";
        }
        if (got != e.value) return expected + ", got " + std::to_string(got);
        return {};
    }

    const Scenario& scenario_;
    ProfiledPlugin host_;  // every call goes through the host's profile
    Plugin& plugin_;
    HostOutcome outcome_;
    const RunOptions& options_;
    RunReport& report_;
    std::unique_ptr<TraceRecorder> trace_;
    std::unique_ptr<ChartRecorder> chart_;
    std::unique_ptr<HtmlRecorder> html_;
    std::unique_ptr<CaseLog> cases_;
    SoundCounter sounds_;
    Progress progress_;
    bool recorded_ = false;  // whether any recorder or observer sees the frames

    // Each on whole cache lines, so that no vector load of the comparison is split over two.
    alignas(kCacheLine) std::int32_t ownPanel_[kHostSlots];
    alignas(kCacheLine) std::int32_t ownSound_[kHostSlots];
    std::int32_t* const panel_ = Zeroed(options_.panel ? options_.panel : ownPanel_);
    std::int32_t* const sound_ = Zeroed(options_.sound ? options_.sound : ownSound_);
    alignas(kCacheLine) std::int32_t previous_[kAllSlots] = {};
    // Per array, bit k set where block k of its slots in previous_ holds anything but zeros.
    std::uint32_t nonzero_[2] = {};
    std::uint16_t touched_[kAllSlots];
    bool haveVersion_ = false;
    std::int32_t version_ = 0;
    ats::HandleCommand last_{};
    float lastSpeed_ = 0.0f;
    std::int32_t lastTime_ = 0;
    int line_ = 0;  // of the statement being played
    Statement sent_{};
};

}  // namespace

Statement AsSent(const HostProfile& host, const Statement& s) {
    Statement sent = s;
    if (s.op == Op::Start) sent.args[0] = StartValue(host, StartWord(s.word));
    if (s.op == Op::Horn) sent.args[0] = HornValue(host, HornWord(s.word));
    return sent;
}

std::optional<std::int32_t> SendCall(Plugin& plugin, const Statement& sent) {
    switch (sent.op) {
        case Op::Load:
            plugin.Load();
            break;
        case Op::Dispose:
            plugin.Dispose();
            break;
        case Op::Reload:
            plugin.Reload();
            break;
        case Op::Version:
            return plugin.GetPluginVersion();
        case Op::Vehicle:
            plugin.SetVehicleSpec(
                {sent.args[0], sent.args[1], sent.args[2], sent.args[3], sent.args[4]});
            break;
        case Op::Start:
            plugin.Initialize(sent.args[0]);
            break;
        case Op::Power:
            plugin.SetPower(sent.args[0]);
            break;
        case Op::Brake:
            plugin.SetBrake(sent.args[0]);
            break;
        case Op::Reverser:
            plugin.SetReverser(sent.args[0]);
            break;
        case Op::KeyDown:
            plugin.KeyDown(sent.args[0]);
            break;
        case Op::KeyUp:
            plugin.KeyUp(sent.args[0]);
            break;
        case Op::KeyPress:
            plugin.KeyDown(sent.args[0]);
            plugin.KeyUp(sent.args[0]);
            break;
        case Op::DoorOpen:
            plugin.DoorOpen();
            break;
        case Op::DoorClose:
            plugin.DoorClose();
            break;
        case Op::Horn:
            plugin.HornBlow(sent.args[0]);
            break;
        case Op::Signal:
            plugin.SetSignal(sent.args[0]);
            break;
        case Op::Beacon:
            plugin.SetBeaconData(
                {sent.args[0], sent.args[1], static_cast<float>(sent.args[2]), sent.args[3]});
            break;
        case Op::Frame:
        case Op::Frames:
        case Op::Expect:
        case Op::Name:
        case Op::Host:
            break;
    }
    return std::nullopt;
}

bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                  RunReport& report) {
    report = RunReport{};
    // The command line's choice wins over the scenario's.
    const HostProfile* profile = options.host;
    if (profile == nullptr && !scenario.host.empty()) profile = FindHostProfile(scenario.host);
    Player player(scenario, profile ? *profile : DefaultHostProfile(), profile != nullptr, plugin,
                  options, report);
    if (!player.Open()) return false;
    StatementStream statements(scenario);
    try {
        for (Statement s{}; statements.Next(s);) {
            if (Interrupted()) break;
            player.Play(s);
        }
        report.interrupted = Interrupted();
        report.completed = statements.error().empty() && !report.interrupted;
    } catch (const PluginFault& fault) {
        report.fault = scenario.fileName + ":" + std::to_string(player.line()) + ": " + fault.what;
    }
    return player.Finish(statements);
}

namespace {

constexpr std::size_t kMostPerNumber = 32;  // an int64 or a float, with room to spare

// The frame numbers 1, 2, 3, ... as decimal text and a comma, counted up in place: the first
// cell of a line costs an increment of its last digits and a copy of a fixed size, not a
// conversion. The text starts the array, which has room for a uint64's digits.
class FrameNumberText {
  public:
    static constexpr std::size_t kRoom = 24;

    void Set(std::uint64_t number) {
        digits_ = static_cast<int>(std::to_chars(text_, text_ + kRoom, number).ptr - text_);
        text_[digits_] = ',';
    }
    void Next() {
        int i = digits_ - 1;
        for (; i >= 0 && text_[i] == '9'; --i) text_[i] = '0';
        if (i >= 0) {
            ++text_[i];
            return;
        }
        // All nines became zeros: a 1 goes in front, the rest and the comma move along.
        std::memmove(text_ + 1, text_, static_cast<std::size_t>(digits_) + 1);
        text_[0] = '1';
        ++digits_;
    }
    const char* room() const { return text_; }  // kRoom bytes, of which the first size() count
    std::size_t size() const { return static_cast<std::size_t>(digits_) + 1; }

  private:
    static_assert(kRoom > std::numeric_limits<std::uint64_t>::digits10 + 2);
    char text_[kRoom] = {'0', ','};
    int digits_ = 1;
};

// A line's time as decimal text; along a run it is counted up in place by the run's step, so
// that a line costs the step's addition to the last digits and a copy of a fixed size, not a
// conversion. Times that are negative, or would pass the int32 range, are converted.
class TimeText {
  public:
    static constexpr std::size_t kRoom = 16;  // an int32's sign and digits, rounded up

    void Set(std::int32_t time) {
        time_ = time;
        digits_ = static_cast<int>(std::to_chars(text_, text_ + kRoom, time).ptr - text_);
    }
    // The time later by step, in uint32 arithmetic as the scratch trace counts.
    void Add(std::uint32_t step) {
        const auto later = static_cast<std::int32_t>(static_cast<std::uint32_t>(time_) + step);
        if (time_ < 0 || later < time_ || step > kMostAdded) return Set(later);
        time_ = later;
        for (int i = digits_ - 1; step != 0; --i) {
            if (i < 0) {  // a carry past the first digit: a digit more in front
                std::memmove(text_ + 1, text_, static_cast<std::size_t>(digits_));
                text_[0] = '0';
                ++digits_;
                i = 0;
            }
            const std::uint32_t sum = static_cast<std::uint32_t>(text_[i] - '0') + step;
            text_[i] = static_cast<char>('0' + sum % 10);
            step = sum / 10;
        }
    }
    const char* room() const { return text_; }  // kRoom bytes, of which the first size() count
    std::size_t size() const { return static_cast<std::size_t>(digits_); }

  private:
    static constexpr std::uint32_t kMostAdded = 1000000;  // larger steps are converted
    static_assert(kRoom > std::numeric_limits<std::int32_t>::digits10 + 2);
    char text_[kRoom] = {'0'};
    std::int32_t time_ = 0;
    int digits_ = 1;
};

// The most a line takes after its speed: four fields and a value per slot, an action cell per
// sound slot, each after a comma, and the newline.
constexpr std::size_t kMostRestChars =
    (4 + kAllSlots) * (1 + kMostPerNumber) + ats::kHostArraySize * (1 + kActionCellChars) + 1;
constexpr std::size_t kSpeedRoom = 1 + kMostPerNumber;  // the speed cell and its comma
// Most lines end within this many bytes after their time: those are copied as a block of this
// fixed size, a few wide moves, and the bytes past the line's end are overwritten by the next.
constexpr std::size_t kShortTail = 128;
constexpr std::size_t kMostLineChars =
    FrameNumberText::kRoom + TimeText::kRoom + std::max(kShortTail, kSpeedRoom + kMostRestChars);
static_assert(kMostLineChars <= PartWriter::kBlockBytes);

// The cells of a line after its time, kept from line to line, since most lines repeat the last
// one's speed, handles and slots: the speed ends where the rest begins, so the two are one copy.
class LineTail {
  public:
    void Speed(float speed) {
        char cell[kSpeedRoom];
        cell[0] = ',';
        const std::size_t size =
            static_cast<std::size_t>(std::to_chars(cell + 1, cell + sizeof cell, speed).ptr - cell);
        start_ = kSpeedRoom - size;
        std::memcpy(text_.data() + start_, cell, size);
    }
    char* rest() { return text_.data() + kSpeedRoom; }
    void RestEnds(const char* end) { end_ = static_cast<std::size_t>(end - text_.data()); }

    // Copies the tail to at, which has room for kMostLineChars; returns its end there.
    char* CopyTo(char* at) const {
        const std::size_t size = end_ - start_;
        if (size <= kShortTail) {
            std::memcpy(at, text_.data() + start_, kShortTail);
        } else {
            std::memcpy(at, text_.data() + start_, size);
        }
        return at + size;
    }

  private:
    std::vector<char> text_ = std::vector<char>(kSpeedRoom + kMostRestChars + kShortTail);
    std::size_t start_ = kSpeedRoom;
    std::size_t end_ = kSpeedRoom;
};

// The cells of a line after its speed, newline included, written at rest (room for
// kMostRestChars); returns their end.
char* FormatRest(char* rest, const std::int32_t (&head)[6], const std::int32_t* values,
                 const bool* written, bool markUnwritten, const std::vector<int>& valueSlots,
                 const std::vector<int>& actionSlots, const char (*cells)[kActionCellChars]) {
    auto cell = [&](auto value) {
        *rest++ = ',';
        rest = std::to_chars(rest, rest + kMostPerNumber, value).ptr;
    };
    for (int field = 2; field < 6; ++field) cell(head[field]);
    for (const int slot : valueSlots) {
        if (markUnwritten && !written[slot]) {
            *rest++ = ',';
        } else {
            cell(values[slot]);
        }
    }
    for (const int slot : actionSlots) {
        *rest++ = ',';
        for (const char* c = cells[slot]; *c != '\0'; ++c) *rest++ = *c;
    }
    *rest++ = '\n';
    return rest;
}

// The value and action columns of a trace, in order, so that a line costs its cells and not a
// pass over every slot.
struct TraceColumns {
    std::vector<int> valueSlots, actionSlots;
    bool markUnwritten;
};

// Makes the lines of one part, its frames first to last, straight into the writer's blocks (a
// line is made in place, in a block with room for the longest line); false if the part is
// damaged.
bool FormatPart(TraceReader& in, std::uint64_t first, std::uint64_t last,
                const TraceColumns& columns, PartWriter::Blocks& out) {
    std::uint16_t slots[kAllSlots];
    std::int32_t changes[kAllSlots];
    std::int32_t head[6];
    std::uint16_t count;
    char cells[ats::kHostArraySize][kActionCellChars] = {};
    std::int32_t values[kAllSlots] = {};
    bool written[kAllSlots] = {};
    if (!in.Part(values)) return false;
    const bool markUnwritten = columns.markUnwritten;
    const bool anyActions = !columns.actionSlots.empty();
    FrameNumberText frameText;
    frameText.Set(first - 1);
    LineTail tail;
    // What the tail was made from. Most frames repeat the last one's speed, handles and slots,
    // and the float and integer formatting of those cells is most of a line's cost: they are
    // formatted again only when they may have changed, and on a speed ramp only the speed.
    bool haveTail = false;
    std::int32_t tailHead[6] = {};
    bool tailWritten = false;  // whether a slot was written on the tail's frame
    bool tailActed = false;    // whether the host acted on a sound on the tail's frame
    std::uint64_t frame = first;
    // A line per frame: frame number, time, and the tail.
    TimeText timeText;
    auto line = [&] {
        frameText.Next();
        char* at = out.Room(kMostLineChars);
        std::memcpy(at, frameText.room(), FrameNumberText::kRoom);
        at += frameText.size();
        std::memcpy(at, timeText.room(), TimeText::kRoom);
        at += timeText.size();
        out.Wrote(tail.CopyTo(at));
    };
    while (frame <= last) {
        if (!in.Next(head, count, slots, changes, cells)) break;
        if (markUnwritten && tailWritten) std::memset(written, 0, sizeof written);
        for (int i = 0; i < count; ++i) {
            values[slots[i]] = changes[i];
            written[slots[i]] = true;
        }
        const bool acted = in.events() != 0;
        if (!haveTail || head[1] != tailHead[1]) {
            float speed;
            std::memcpy(&speed, &head[1], sizeof speed);
            tail.Speed(speed);
        }
        // The rest changes with the handles, a slot written, an unwritten mark, an action cell.
        const bool sameRest = haveTail && count == 0 && (!markUnwritten || !tailWritten) &&
                              (!anyActions || (!acted && !tailActed)) && head[2] == tailHead[2] &&
                              head[3] == tailHead[3] && head[4] == tailHead[4] &&
                              head[5] == tailHead[5];
        if (!sameRest) {
            tail.RestEnds(FormatRest(tail.rest(), head, values, written, markUnwritten,
                                     columns.valueSlots, columns.actionSlots, cells));
        }
        haveTail = true;
        std::copy(std::begin(head), std::end(head), tailHead);
        tailWritten = count != 0;
        tailActed = acted;
        timeText.Set(head[0]);
        line();
        ++frame;
        // The frames of a run that repeat this one but for their time have its tail too, unless
        // this one wrote a slot (its marks differ) or had an action cell; they are written here,
        // a frame number, a time and a copy each.
        if ((markUnwritten && tailWritten) || (anyActions && tailActed)) continue;
        std::uint32_t step;
        const auto most = static_cast<std::uint32_t>(last + 1 - frame);
        const std::uint32_t repeats = in.TakeRepeats(most, step);
        for (std::uint32_t k = 0; k < repeats; ++k) {
            timeText.Add(step);
            line();
        }
        frame += repeats;
    }
    return frame == last + 1 && in.ended() && !in.damaged();
}

// Reads the flags, the trailer and where each part starts (with, last, where the parts end);
// false if the scratch trace is damaged or incomplete.
bool ReadLayout(const FileAtOffsets& file, std::uint8_t& flags, TraceTrailer& t,
                std::vector<std::uint64_t>& parts) {
    const std::uint64_t size = file.size();
    if (!file.ok() || size < 1 + kTrailerBytes) return false;
    const std::uint64_t trailer = size - kTrailerBytes;
    std::uint64_t at = trailer;
    auto read = [&](void* to, std::size_t bytes) {
        const bool ok = file.ReadAt(at, to, bytes);
        at += bytes;
        return ok;
    };
    if (!file.ReadAt(0, &flags, sizeof flags) || !read(t.column, sizeof t.column) ||
        !read(t.acted, sizeof t.acted) || !read(&t.frames, sizeof t.frames) ||
        !read(&t.mark, sizeof t.mark) || t.mark != kTrailerMark) {
        return false;
    }
    const std::uint64_t count = PartsOf(t.frames);
    if (count > (trailer - 1) / sizeof(std::uint64_t)) return false;
    const std::uint64_t index = trailer - count * sizeof(std::uint64_t);
    parts.resize(count + 1);
    parts[count] = index;
    if (!file.ReadAt(index, parts.data(), count * sizeof(std::uint64_t))) return false;
    if (count > 0 && parts[0] != sizeof flags) return false;
    for (std::uint64_t k = 0; k < count; ++k) {
        if (parts[k] >= parts[k + 1]) return false;
    }
    return true;
}

}  // namespace

bool WriteTrace(const std::string& scratchPath, const std::string& csvPath, bool markUnwritten,
                bool showProgress, std::string& error) {
    const FileAtOffsets scratch(scratchPath);
    std::uint8_t flags = 0;
    TraceTrailer trailer;
    std::vector<std::uint64_t> parts;
    if (!ReadLayout(scratch, flags, trailer, parts)) {
        return (error = scratchPath + ": the scratch trace is damaged or incomplete", false);
    }
    const bool actions = (flags & kTraceActions) != 0;
    const std::uint64_t frames = trailer.frames;
    bool column[kAllSlots];
    for (int slot = 0; slot < kAllSlots; ++slot) column[slot] = trailer.column[slot] != 0;
    std::string header = "frame,time,speed,brake,power,reverser,reserved";
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (column[slot]) header += "," + SlotColumnName(slot);
    }
    // What the host did, only for the slots the plug-in changed, as the value columns.
    bool actionColumn[ats::kHostArraySize] = {};
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        actionColumn[slot] = trailer.acted[slot] != 0 && column[kSoundBase + slot];
        if (actionColumn[slot]) header += ",sound[" + std::to_string(slot) + "] host";
    }
    header += '\n';
    TraceColumns columns{{}, {}, markUnwritten};
    for (int slot = 0; slot < kAllSlots; ++slot) {
        if (column[slot]) columns.valueSlots.push_back(slot);
    }
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        if (actionColumn[slot]) columns.actionSlots.push_back(slot);
    }
    std::FILE* o = OpenStream(csvPath, "wb");
    if (o == nullptr) {
        return (error = csvPath + ": cannot write the trace: " + std::strerror(errno), false);
    }
    // The header is the CSV's first part, then come the frames' parts.
    const auto make = [&](std::uint64_t part, PartWriter::Blocks& out) {
        if (part == 0) return (out.Put(header.data(), header.size()), true);
        const std::uint64_t k = part - 1;
        TraceReader in(scratch, actions, parts[k], parts[k + 1]);
        return FormatPart(in, k * kPartFrames + 1, std::min(frames, (k + 1) * kPartFrames), columns,
                          out);
    };
    Progress progress(showProgress, frames, "writing the trace,");
    std::string reason;
    const PartWriter::Outcome outcome = PartWriter::Write(
        o, parts.size(), make,
        [&](std::uint64_t part) {
            if (part > 0) progress.Frame((part - 1) * kPartFrames);
        },
        reason);
    const bool closed = std::fclose(o) == 0;
    if (!closed && reason.empty()) reason = std::strerror(errno);
    switch (outcome) {
        case PartWriter::Outcome::Interrupted:
            return (error = "interrupted", false);
        case PartWriter::Outcome::WriteFailed:
            return (error = csvPath + ": cannot write the trace: " + reason, false);
        case PartWriter::Outcome::Unmade:
            return (error = scratchPath + ": the scratch trace is damaged", false);
        case PartWriter::Outcome::Written:
            break;
    }
    if (!closed) return (error = csvPath + ": cannot write the trace: " + reason, false);
    return true;
}

namespace {

std::vector<std::string_view> Cells(std::string_view row) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = row.find(',', start);
        cells.push_back(row.substr(start, comma - start));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

std::string ShownCell(std::string_view cell) {
    return cell.empty() ? std::string("(not written)") : std::string(cell);
}

}  // namespace

bool SameTrace(const std::string& goldenPath, const std::string& gotPath, std::string& difference) {
    const OpenedFile golden(OpenStream(goldenPath, "rb"));
    const OpenedFile got(OpenStream(gotPath, "rb"));
    if (!golden) return (difference = goldenPath + ": cannot read the golden trace", false);
    if (!got) return (difference = gotPath + ": cannot read the trace", false);
    std::string header, gotHeader, g, t;
    ReadLine(golden.get(), header);
    ReadLine(got.get(), gotHeader);
    const std::vector<std::string_view> columns = Cells(header);
    const std::vector<std::string_view> gotColumns = Cells(gotHeader);
    if (columns != gotColumns) {
        std::size_t i = 0;
        while (i < columns.size() && i < gotColumns.size() && columns[i] == gotColumns[i]) ++i;
        const std::string a = i < columns.size() ? std::string(columns[i]) : "nothing";
        const std::string b = i < gotColumns.size() ? std::string(gotColumns[i]) : "nothing";
        difference = "column " + std::to_string(i + 1) + ": golden " + a + ", got " + b +
                     " (the run changed other slots than the golden trace records)";
        return false;
    }
    std::uint64_t rows = 0;
    for (;;) {
        const bool moreGolden = ReadLine(golden.get(), g);
        const bool moreGot = ReadLine(got.get(), t);
        if (!moreGolden && !moreGot) return true;
        if (moreGolden != moreGot) {
            std::uint64_t longer = rows + 1;
            for (std::string rest; ReadLine(moreGolden ? golden.get() : got.get(), rest);) ++longer;
            difference = "golden " + std::to_string(moreGolden ? longer : rows) + " frames, got " +
                         std::to_string(moreGolden ? rows : longer);
            return false;
        }
        ++rows;
        if (g == t) continue;
        const std::vector<std::string_view> a = Cells(g), b = Cells(t);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string_view x = c < a.size() ? a[c] : std::string_view();
            const std::string_view y = c < b.size() ? b[c] : std::string_view();
            if (x == y) continue;
            difference = "frame " + std::to_string(rows) + ", column " + std::string(columns[c]) +
                         ": golden " + ShownCell(x) + ", got " + ShownCell(y);
            return false;
        }
        difference = "frame " + std::to_string(rows) + ": the rows differ past the last column";
        return false;
    }
}

std::string Summarize(const Scenario& scenario, const RunReport& report) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %llu frames, %.3f s simulated\n",
                  scenario.fileName.c_str(), static_cast<unsigned long long>(report.frames),
                  report.simulatedMs / 1000.0);
    out += line;
    if (scenario.expectationCount == 0 && report.held + report.failed == 0) {
        out += "expectations: none (the scenario has no expect statement)\n";
    } else {
        std::snprintf(line, sizeof line, "expectations: %llu held, %llu failed\n",
                      static_cast<unsigned long long>(report.held),
                      static_cast<unsigned long long>(report.failed));
        out += line;
    }
    for (const std::string& failure : report.failures) out += "  " + failure + "\n";
    if (report.failed > report.failures.size()) {
        out +=
            "  and " + std::to_string(report.failed - report.failures.size()) + " more failures\n";
    }
    out += report.hostSummary;
    if (!report.sounds.empty()) {
        out += "sound commands, frames per slot:\n";
        // Neighbouring slots with the same counts share a line, as a sequence of sounds does.
        const auto& sounds = report.sounds;
        for (std::size_t i = 0; i < sounds.size();) {
            std::size_t j = i;
            auto same = [](const SoundCounts& a, const SoundCounts& b) {
                return a.stop == b.stop && a.loop == b.loop && a.once == b.once &&
                       a.other == b.other;
            };
            while (j + 1 < sounds.size() && sounds[j + 1].first == sounds[j].first + 1 &&
                   same(sounds[j + 1].second, sounds[i].second)) {
                ++j;
            }
            const SoundCounts& c = sounds[i].second;
            // The slot as the trace names it, then the scenario's name for it, if any.
            auto label = [&](int slot) {
                const std::string& name = scenario.slotNames[kSoundBase + slot];
                return SlotColumnName(kSoundBase + slot) + (name.empty() ? "" : " " + name);
            };
            out += "  " + label(sounds[i].first);
            if (j > i) out += " to " + label(sounds[j].first);
            std::snprintf(line, sizeof line, ": play once %llu, loop %llu, stop %llu",
                          static_cast<unsigned long long>(c.once),
                          static_cast<unsigned long long>(c.loop),
                          static_cast<unsigned long long>(c.stop));
            out += line;
            if (c.other > 0) {
                std::snprintf(line, sizeof line, ", other values %llu",
                              static_cast<unsigned long long>(c.other));
                out += line;
            }
            out += "\n";
            i = j + 1;
        }
    }
    return out;
}

}  // namespace atshost
