// ProfiledPlugin's frames: the host's clock (which frames reach Elapse, and how many times),
// what it sends just before Elapse, the call as it makes it, and its check of the answer.
#include <algorithm>

#include "host/hosts/ProfiledPlugin.h"

namespace atshost {

namespace {

// openBVE updates the world in pieces of about this much time, at most kMostElapsePerFrame of
// them per frame (GameWindow.cs:372-389), and skips the train's update for a piece of over
// kLongestPieceMs (TrainBase.cs:472-478: its cut-off counts seconds).
constexpr std::int64_t kPieceMs = 500;
constexpr std::int64_t kLongestPieceMs = 1'000'000;
// The check for known commands is a range from `kConstantSpeedContinue` up to this value, which
// works only while the known commands are consecutive and this one is the highest.
constexpr std::int32_t kLastKnownConstantSpeed = ats::kConstantSpeedDisable;

}  // namespace

// Returns how many `Elapse` calls the frame gets and puts their times in the first entries of
// `times`; on 0 the entries are not to be used. It also moves the host's clock, so it must be
// called once per frame, in order: a second call with the same time would see no time passed and
// plan nothing.
int ProfiledPlugin::PlanFrame(std::int32_t time, FrameTimes& times) {
    if (!Live()) return 0;
    times[0] = time;
    if (profile_.frames == FrameClock::EveryFrame) return 1;
    // `Loaded()` clears the flag, so the first frame after a reload is skipped too. The clock
    // takes the frame's time whatever it is, and the next step counts from there.
    if (!clockSet_) {
        clockSet_ = true;
        clock_ = time;
        Note(HostNoteKind::Info, Name() +
                                     " does not call Elapse on the first frame after loading: it "
                                     "sets that frame's step to 0");
        if (!started_ && profile_.knowsDefaultStart) {
            Note(HostNoteKind::Info,
                 Name() + " starts every run as it loads the plug-in, with Initialize(" +
                     std::to_string(profile_.defaultStart) +
                     ") where the route sets no start; the scenario gives no start before its "
                     "first frame");
        }
        return 0;
    }
    // Widened to 64 bits first, because the difference of two 32-bit times can exceed 32 bits, as
    // from -2000000000 to 2000000000.
    const std::int64_t step = std::int64_t{time} - clock_;
    const std::int32_t from = clock_;
    // Moved before any of the returns below, so a frame that gets no `Elapse` still uses up its
    // time and the next step does not contain it again.
    clock_ = time;
    if (step == 0) {
        Note(HostNoteKind::Info,
             Name() + " does not call Elapse: no time has passed since the last frame");
        return 0;
    }
    if (step < 0) {
        Note(HostNoteKind::Info, Name() +
                                     " plays a step back in time as one frame: its clock goes back "
                                     "only at a jump (jump T)");
        return 1;
    }
    if (step <= kPieceMs) return 1;
    // 740 ms is 1.48 pieces and stays one call; 1200 ms is 2.4 and gives two; 5000 ms is 10 and is
    // cut down to the most allowed. Long steps therefore get longer pieces, not more of them.
    const int pieces =
        std::min(RoundHalfToEven(static_cast<double>(step) / kPieceMs), kMostElapsePerFrame);
    if (pieces == 1) return 1;
    // The limit holds for one piece, so the step is compared with that many limits: with two
    // pieces, anything over 2,000,000 ms is dropped.
    if (step > pieces * kLongestPieceMs) {
        Note(HostNoteKind::Info, Name() + " does not call Elapse: a step of " +
                                     std::to_string(step) +
                                     " ms comes in two pieces of over 1000 s, and its train "
                                     "update skips a piece that long");
        return 0;
    }
    // An odd millisecond goes to the second piece: from 1000 to 2201 the step is 1201, the first
    // call gets 1600 and the second 2201. The last call always gets the frame's own time, so no
    // rounding builds up.
    times[0] = static_cast<std::int32_t>(from + step / pieces);
    times[1] = time;
    Note(HostNoteKind::Info, Name() + " plays a step of " + std::to_string(step) +
                                 " ms as two Elapse calls, each half of it");
    return pieces;
}

// Returns either the caller's object or the member `passed_`, so the reference holds good only
// until the next call that fills `passed_`.
const ats::VehicleState& ProfiledPlugin::Passed(const ats::VehicleState& vehicle) {
    const std::int32_t time = ElapseTime(profile_, vehicle.time);
    if (time == vehicle.time && !profile_.sendsNoCurrent) return vehicle;
    passed_ = vehicle;
    passed_.time = time;
    if (profile_.sendsNoCurrent) passed_.current = 0.0f;
    return passed_;
}

ats::HandleCommand ProfiledPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                          std::int32_t* sound) {
    // The sounds are read after the call, from the caller's array. A profile with fresh arrays has
    // by then copied the plug-in's values back into it.
    const ats::HandleCommand command = CallElapse(vehicle, panel, sound);
    ReadSounds(sound, Compared::NotCompared);
    return command;
}

ats::HandleCommand ProfiledPlugin::CallAsProfiled(const ats::VehicleState& vehicle,
                                                  std::int32_t* panel, std::int32_t* sound) {
    // Events go first, then the held handles, then `Elapse`, so the plug-in sees the state of this
    // frame before it computes. Both happen even when `Elapse` itself is missing, because the
    // other exports may exist.
    if (profile_.events == EventOrder::BeforeElapse) SendHeldEvents();
    if (profile_.setters == HandleSetters::HeldUntilElapse) SendHeldHandles();

    ats::HandleCommand command;
    if (Missing(ats::kElapse)) {
        // openBVE's shim leaves the handles as the host filled them in: the driver's.
        command = {handle_[kBrake], handle_[kPower], handle_[kReverser],
                   ats::kConstantSpeedDisable};
    } else if (profile_.arrays == Arrays::CopiedPerCall) {
        // Two call arrays in turn, so that no call gets the address the previous one got.
        std::int32_t* p = callPanel_[flip_];
        std::int32_t* s = callSound_[flip_];
        flip_ ^= 1;
        std::copy_n(panel, ats::kHostArraySize, p);
        std::copy_n(sound, ats::kHostArraySize, s);
        command = plugin_.Elapse(Passed(vehicle), p, s);
        // The plug-in wrote to the call arrays; without copying back, its panel and sound values
        // would be lost and the next call would start from the old ones.
        std::copy_n(p, ats::kHostArraySize, panel);
        std::copy_n(s, ats::kHostArraySize, sound);
    } else {
        // Most hosts pass the state on as it is: a copy only where this one changes it.
        command = plugin_.Elapse(Passed(vehicle), panel, sound);
    }
    // May change `command` in place, so it must come before `Called`. It gets the vehicle's own
    // time, not the reduced one that `Passed` may have sent.
    CheckAnswer(command, vehicle.time);
    return Called(command);
}

void ProfiledPlugin::CheckAnswer(ats::HandleCommand& command, std::int32_t time) {
    if (profile_.handles == HandleCheck::OpenBve) {
        const OpenBveTrain::Checked checked =
            train_.Check(command, {handle_[kBrake], handle_[kPower], handle_[kReverser]}, time);
        // A value the host takes without checking is only noted; the branch below is the one for
        // values it rejects.
        if (!checked.unchecked.empty())
            Note(HostNoteKind::Info, Name() + " uses " + checked.unchecked);
        if (!checked.invalid.empty()) {
            const ats::HandleCommand& u = checked.used;
            Note(HostNoteKind::Invalid,
                 Name() + " marks the plug-in invalid: Elapse returned " + checked.invalid +
                     "; it uses the driver's value for such a handle (brake " +
                     std::to_string(u.brake) + ", power " + std::to_string(u.power) +
                     ", reverser " + std::to_string(u.reverser) +
                     ") and the plug-in runs on: only its debug overlay shows the plug-in's "
                     "status as an error");
        }
        // Done before the constant-speed check, which thus reads the command as the train's check
        // left it.
        command = checked.used;
    }
    if (profile_.constantSpeed != ConstantSpeedCheck::None) {
        CheckConstantSpeed(command.constantSpeed);
    }
}

// Takes the number by value and only writes notes. For a host that logs once, the commands 7, 7,
// 1, 7 give a note at the first 7, none at the second, and one again at the last, since the 1
// cleared the flag.
void ProfiledPlugin::CheckConstantSpeed(std::int32_t command) {
    if (command >= ats::kConstantSpeedContinue && command <= kLastKnownConstantSpeed) {
        constantSpeedLogged_ = false;
        return;
    }
    const std::string what =
        "constant-speed command " + std::to_string(command) + " (0 keep, 1 on, 2 off)";
    if (profile_.constantSpeed == ConstantSpeedCheck::Ignored) {
        Note(HostNoteKind::Info, Name() + " ignores " + what +
                                     ": the invalid mark it sets is cleared in the same frame");
    } else if (!constantSpeedLogged_) {
        Note(HostNoteKind::Info, Name() + "'s helper writes a line to its console for " + what +
                                     ", and none more until a known command comes");
    }
    constantSpeedLogged_ = true;
}

}  // namespace atshost
