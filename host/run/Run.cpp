// Sections: the player (the run loop and its call sites: statements, frames, the host's arrays,
// expectations and a replay's comparisons with its recording); playing a scenario.
#include "host/run/Run.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/hosts/HostOutcome.h"
#include "host/hosts/ProfileText.h"
#include "host/hosts/ProfiledPlugin.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/PartWriter.h"
#include "host/platform/Progress.h"
#include "host/run/AnswerDifference.h"
#include "host/run/ChangeScan.h"
#include "host/run/FrameView.h"
#include "host/run/StatementCalls.h"

namespace atshost {

namespace {

// The host's side of one run: its arrays, the plug-in's last answers, and the observers it tells.
// Every call into the plug-in is made in Play or Frame.
class Player {
  public:
    Player(const Scenario& scenario, const HostProfile& profile, bool chosen, Plugin& plugin,
           const RunOptions& options, std::span<RunObserver* const> observers, RunReport& report)
        : scenario_(scenario),
          soundsNamed_(NamesSounds(scenario)),
          host_(profile, plugin, Setup(scenario, options, soundDefined_)),
          plugin_(host_),
          outcome_(profile, chosen, scenario.fileName, soundsNamed_),
          options_(options),
          report_(report),
          observers_(observers.begin(), observers.end()),
          progress_(options.showProgress, scenario.frameCount, "playing") {
        for (RunObserver* o : observers_)
            (o->SeesQuietFrames() ? everyFrame_ : changedFrames_).push_back(o);
        // The host's arrays start at zero, wherever they lie.
        std::fill_n(panel_, kHostSlots, 0);
        std::fill_n(sound_, kHostSlots, 0);
    }

    // Whether the scenario names any sound slot: those named are the slots that have a sound.
    static bool NamesSounds(const Scenario& scenario) {
        for (int slot = 0; slot < kHostSlots; ++slot) {
            if (!scenario.slotNames[kSoundBase + slot].empty()) return true;
        }
        return false;
    }
    static HostSetup Setup(const Scenario& scenario, const RunOptions& options, bool* defined) {
        HostSetup setup;
        setup.sounds.hasIgnored = options.markUnwritten;
        setup.sounds.ignored = kUnwrittenMarker;
        if (NamesSounds(scenario)) {
            for (int slot = 0; slot < kHostSlots; ++slot) {
                defined[slot] = !scenario.slotNames[kSoundBase + slot].empty();
            }
            setup.sounds.defined = defined;
        }
        setup.missingExports = options.missingExports;
        return setup;
    }

    void Play(const Statement& s) {
        line_ = s.line;
        if (options_.position) options_.position->line = s.line;
        switch (s.op) {
            case Op::Frame: {
                lastSpeed_ = s.hasSpeed ? s.speedFrom : lastSpeed_;
                ats::VehicleState vehicle = s.state;
                vehicle.time = s.args[0];
                vehicle.speed = lastSpeed_;
                Frame(vehicle);
                return;
            }
            case Op::Frames: {
                const std::uint64_t n = FramesIn(s);
                ats::VehicleState vehicle{};
                for (std::uint64_t k = 0; k < n && !Interrupted(); ++k) {
                    lastSpeed_ = FrameSpeed(s, k, lastSpeed_);
                    vehicle.time = FrameTime(s, k);
                    vehicle.speed = lastSpeed_;
                    Frame(vehicle);
                }
                return;
            }
            case Op::Preset:
                // The host's own values, as it leaves them in its arrays before the next frame.
                for (const Expectation& e : s.expectations) {
                    (e.what == Expected::Panel ? panel_ : sound_)[e.slot] = e.value;
                }
                return;
            case Op::Arrays:
                freshNext_ = true;
                return;
            case Op::Expect:
                if (s.expectations.size() == 1 && s.expectations[0].what == Expected::Recorded) {
                    CompareWithRecording(s);
                    return;
                }
                for (const Expectation& e : s.expectations) Check(s, e);
                for (RunObserver* o : observers_) o->StatementChecked(s);
                return;
            case Op::Name:
            case Op::Include:
            case Op::Host:
                return;
            case Op::Call:
            case Op::KeyPress: {
                // Every observer sees each call as the host makes it, just before it is made.
                HostCall calls[kMostCallsPerStatement];
                const int n = CallsOf(host_.profile(), s, calls);
                for (int i = 0; i < n; ++i) {
                    for (RunObserver* o : observers_) o->Call(calls[i]);
                    if (const std::optional<std::int32_t> version = SendCall(plugin_, calls[i])) {
                        version_ = *version;
                        haveVersion_ = true;
                    }
                }
                // A jump sets the clock: the run's time moves on from there.
                if (s.call == Call::Jump && report_.frames > 0) lastTime_ = s.args[0];
                outcome_.Take(host_, s.line, 0);
                return;
            }
        }
    }

    int line() const { return line_; }

    bool Finish(const StatementStream& statements) {
        // A refusal or invalid mark no expect statement covered: the plug-in would not work there.
        for (const std::string& failure : outcome_.uncovered()) {
            if (report_.failures.size() < kMaxListedFailures) report_.failures.push_back(failure);
        }
        report_.failed += outcome_.uncoveredCount();
        std::vector<UncoveredResult> uncovered;
        if (outcome_.uncoveredCount() > 0) {
            uncovered.push_back(
                {outcome_.firstUncoveredLine(),
                 std::string(host_.profile().name) + " refuses the plug-in (no expect refused)",
                 outcome_.uncoveredCount(), outcome_.uncovered()});
        }
        report_.warnings = outcome_.warnings();
        report_.warningCount = outcome_.warningCount();
        for (RunObserver* o : observers_) o->Ended(report_, uncovered);
        bool soundChanged[ats::kHostArraySize] = {};
        for (const auto& slot : report_.sounds) soundChanged[slot.first] = true;
        // A recording is its own host: what a profile would do with the sounds is not what it did.
        if (!scenario_.recording) report_.hostSummary = outcome_.Summary(soundChanged);
        if (!statements.error().empty()) return (report_.error = statements.error(), false);
        // Only a run that reached the scenario's end writes its outputs.
        if (!report_.completed) return true;
        std::string error;
        for (RunObserver* o : observers_) {
            if (!o->Write(error)) return (report_.error = error, false);
        }
        return true;
    }

  private:
    // A frame of the scenario: as many Elapse calls as the host makes of it, each a frame of the
    // outputs.
    void Frame(const ats::VehicleState& vehicle) {
        if (host_.CallsAsGiven()) return Elapse(vehicle);
        FrameTimes times;
        const int n = host_.PlanFrame(vehicle.time, times);
        if (host_.hasNotes()) outcome_.Take(host_, line_, n > 0 ? report_.frames + 1 : 0);
        ats::VehicleState piece = vehicle;
        for (int i = 0; i < n; ++i) {
            piece.time = times[i];
            Elapse(piece);
        }
    }

    void Elapse(const ats::VehicleState& vehicle) {
        const std::int32_t time = vehicle.time;
        const float speed = vehicle.speed;
        const bool marked = options_.markUnwritten;
        if (marked) {
            for (int i = 0; i < kHostSlots; ++i) panel_[i] = sound_[i] = kUnwrittenMarker;
        }
        if (options_.position) options_.position->frame = report_.frames + 1;
        if (freshNext_ || elsewhere_ >= 0) {
            CallElsewhere(vehicle);
        } else {
            last_ = host_.CallElapse(vehicle, panel_, sound_);
        }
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
            n = changes_.Collect(sound_, kSoundBase, changes_.Collect(panel_, 0, 0));
        } else {
            const bool panelSame = changes_.Unchanged(panel_, 0);
            const bool soundSame = changes_.Unchanged(sound_, kSoundBase);
            host_.ReadSounds(sound_, soundSame ? Compared::Same : Compared::Changed);
            if (!panelSame) n = changes_.Collect(panel_, 0, n);
            if (!soundSame) n = changes_.Collect(sound_, kSoundBase, n);
        }
        if (host_.hasNotes()) outcome_.Take(host_, line_, report_.frames);  // seldom on a frame
        if (host_.soundEventCount() > 0) {
            outcome_.Sounds(host_.soundEvents(), host_.soundEventCount(), report_.frames);
        }
        // Most frames change nothing, and most outputs need only the frames that do.
        if (n == 0 && everyFrame_.empty()) return;
        const FrameView view{report_.frames,
                             report_.simulatedMs,
                             time,
                             speed,
                             last_,
                             panel_,
                             sound_,
                             changes_.touched(),
                             n,
                             host_.soundEvents(),
                             host_.soundEventCount()};
        for (RunObserver* o : everyFrame_) o->Frame(view);
        if (n == 0) return;
        for (RunObserver* o : changedFrames_) o->Frame(view);
    }

    // Elapse with the host's arrays at another place, as a host that passes fresh ones has them:
    // the values copied there and back. Once moved, the arrays stay at the new place until the
    // next move, as the plug-in would see a host's own arrays kept.
    [[gnu::noinline]] void CallElsewhere(const ats::VehicleState& vehicle) {
        if (freshNext_) elsewhere_ = elsewhere_ == 0 ? 1 : 0;
        freshNext_ = false;
        std::int32_t* panel = otherPanel_[elsewhere_];
        std::int32_t* sound = otherSound_[elsewhere_];
        std::copy_n(panel_, kHostSlots, panel);
        std::copy_n(sound_, kHostSlots, sound);
        last_ = host_.CallElapse(vehicle, panel, sound);
        std::copy_n(panel, kHostSlots, panel_);
        std::copy_n(sound, kHostSlots, sound_);
    }

    void Check(const Statement& s, const Expectation& e) { Checked(s, e, Failure(e)); }

    void Checked(const Statement& s, const Expectation& e, const std::string& failure) {
        if (failure.empty()) {
            ++report_.held;
        } else {
            ++report_.failed;
            // Of a replay's differences the first is listed: those after it mostly follow from it.
            const bool listed = e.what != Expected::Recorded || !listedDifference_;
            if (listed && report_.failures.size() < kMaxListedFailures) {
                report_.failures.push_back(scenario_.fileName + ":" + std::to_string(s.line) +
                                           ": " + failure);
                listedDifference_ = listedDifference_ || e.what == Expected::Recorded;
            }
        }
        for (RunObserver* o : observers_) o->Checked(s, e, failure);
    }

    // A replay compares every answer with its recording: the observers hear only of those that
    // differ, since the others are each frame of the run.
    void CompareWithRecording(const Statement& s) {
        const Expectation& e = s.expectations[0];
        const std::string difference = Difference(*e.recorded);
        if (difference.empty()) {
            ++report_.held;
            return;
        }
        Checked(s, e, difference);
        for (RunObserver* o : observers_) o->StatementChecked(s);
    }

    std::string Difference(const RecordedAnswer& recorded) const {
        return AnswerDifference(
            recorded, {report_.frames, lastTime_, last_, panel_, sound_, haveVersion_, version_});
    }

    // What is wrong with an expectation on the run so far; empty when it holds.
    std::string Failure(const Expectation& e) {
        if (e.what == Expected::Recorded) return e.recorded ? Difference(*e.recorded) : "";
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
            case Expected::Constant:
                got = last_.constantSpeed;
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
            case Expected::Recorded:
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
    bool soundDefined_[kHostSlots] = {};  // the slots that have a sound, where named
    const bool soundsNamed_;
    ProfiledPlugin host_;  // every call goes through the host's profile
    Plugin& plugin_;
    HostOutcome outcome_;
    const RunOptions& options_;
    RunReport& report_;
    std::vector<RunObserver*> observers_;
    std::vector<RunObserver*> everyFrame_;     // of those, the ones that see every frame
    std::vector<RunObserver*> changedFrames_;  // and those that see only frames that change a slot
    Progress progress_;

    // Each on whole cache lines, so that no vector load of the comparison is split over two.
    alignas(kCacheLine) std::int32_t ownPanel_[kHostSlots];
    alignas(kCacheLine) std::int32_t ownSound_[kHostSlots];
    std::int32_t* const panel_ = options_.panel ? options_.panel : ownPanel_;
    std::int32_t* const sound_ = options_.sound ? options_.sound : ownSound_;
    ChangeScan changes_{options_.markUnwritten};
    // The other places a frame's arrays may lie (arrays fresh): which of the two, -1 for none.
    alignas(kCacheLine) std::int32_t otherPanel_[2][kHostSlots];
    alignas(kCacheLine) std::int32_t otherSound_[2][kHostSlots];
    int elsewhere_ = -1;
    bool freshNext_ = false;
    bool listedDifference_ = false;
    bool haveVersion_ = false;
    std::int32_t version_ = 0;
    ats::HandleCommand last_{};
    float lastSpeed_ = 0.0f;
    std::int32_t lastTime_ = 0;
    int line_ = 0;  // of the statement being played
};

}  // namespace

const HostProfile* ChosenHost(const Scenario& scenario, const HostProfile* given) {
    if (given == nullptr && !scenario.host.empty()) return FindHostProfile(scenario.host);
    return given;
}

bool PlayScenario(const Scenario& scenario, Plugin& plugin, const RunOptions& options,
                  std::span<RunObserver* const> observers, RunReport& report) {
    report = RunReport{};
    const HostProfile* profile = ChosenHost(scenario, options.host);
    Player player(scenario, profile ? *profile : DefaultHostProfile(), profile != nullptr, plugin,
                  options, observers, report);
    StatementStream statements(scenario);
    try {
        for (Statement s{}; statements.Next(s);) {
            if (Interrupted()) break;
            player.Play(s);
        }
        report.interrupted = Interrupted();
        report.completed = statements.error().empty() && !report.interrupted;
    } catch (const PluginFault& fault) {
        report.fault = scenario.fileName + ":" + std::to_string(player.line()) + ": " + fault.what +
                       (profile ? FaultConsequence(*profile) : std::string());
    }
    return player.Finish(statements);
}

}  // namespace atshost
