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
#include "host/outputs/ScratchTrace.h"
#include "host/platform/Files.h"
#include "host/platform/Progress.h"
#include "host/run/FrameView.h"

namespace atshost {

namespace {

constexpr int kScanBlock = 8;   // slots the change scan compares at once
constexpr int kScanChunk = 64;  // slots passed over at once when none of them changed
constexpr std::size_t kCacheLine = 64;
static_assert(kHostSlots % kScanChunk == 0 && kScanChunk % kScanBlock == 0);

// The host's arrays start at zero, wherever they lie.
std::int32_t* Zeroed(std::int32_t* array) {
    std::fill_n(array, kHostSlots, 0);
    return array;
}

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
        PutKind(TraceRecord::Frame);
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
        PutKind(TraceRecord::Part);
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
        PutKind(TraceRecord::Run);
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

}  // namespace atshost
