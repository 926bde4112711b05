// What the plug-in writes: only inside the host's arrays, sound commands the simulator knows,
// handle positions within the vehicle's range, and the slots its author declared.
#include <limits>
#include <set>

#include "host/commands/validate/Checks.h"
#include "host/commands/validate/Drive.h"
#include "host/text/Counted.h"

namespace atshost::validate {

namespace {

// Frames with extreme speeds and times after the usual order, where bounds slips show.
constexpr int kExtremeFrames = 64;

// The eight speeds here and the four times below make 32 pairs, which is exactly kExtremeFrames /
// 2, so the shorter run in PlayWithExtremes still meets each pair once. A longer table needs a
// larger frame count to keep that.
const float kExtremeSpeeds[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::denorm_min(),
                                -1.0f,
                                1000.0f};
const std::int32_t kExtremeTimes[] = {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                      std::numeric_limits<std::int32_t>::max()};

// The usual order, then frames with extreme values, each frame's output to seen. A fault of an
// extreme frame that the check does not own is robustness' finding and is passed over here.
void PlayWithExtremes(Context& c,
                      const std::function<void(const CallOutcome&, const FrameOutput&)>& seen) {
    // The ordinary order comes first; the extremes follow only if the check is not blocked and a
    // fresh start succeeds.
    PlayHostOrder(c, seen);
    if (c.IsBlocked() || !c.h->Fresh()) return;
    FrameOutput out;
    // Each speed and time at least once for a plug-in whose calls are slow.
    const int extremes =
        c.h->DriveFrames() < Harness::kUsualDriveFrames ? kExtremeFrames / 2 : kExtremeFrames;
    // The speed changes with each frame and the time after every eight. Frame 13 takes speed 13 %
    // 8 = 5, the smallest denormal, and time 13 / 8 = 1, which is -1.
    for (int n = 0; n < extremes; ++n) {
        const float speed = kExtremeSpeeds[n % std::size(kExtremeSpeeds)];
        const std::int32_t time =
            kExtremeTimes[(n / std::size(kExtremeSpeeds)) % std::size(kExtremeTimes)];
        const CallOutcome o = c.h->Frame(time, speed, &out);
        if (!o.faulted) {
            // Only a frame that did not fault reaches seen, since out is reused and a faulted call
            // may not have filled it.
            seen(o, out);
        } else if (c.owns && !c.owns(o)) {
            // A fault the check does not own costs a fresh start, and the loop goes on with the
            // next pair of values.
            c.h->Fresh();
        } else {
            // Reached when the check owns the fault, or when it set no owns test and so answers
            // for every fault.
            c.Returned(o);
        }
    }
}

// Both ends of the first range count. CheckSoundCommands spells the accepted numbers out in its
// messages, so a change here must be made there too.
bool IsSoundCommand(std::int32_t v) {
    return (v >= ats::kSoundStop && v <= ats::kSoundLoop) || v == ats::kSoundPlayOnce ||
           v == ats::kSoundContinue;
}

void CheckDeclared(Context& c, const SlotList& list, const char* name, bool panel) {
    // An option that was not given skips the check, while one given with no slots goes on and
    // makes every written slot a problem.
    if (!list.given) {
        c.Skip(std::string("no --") + name +
               "-slots given: name the slots the plug-in writes to "
               "check them");
        return;
    }
    // Whether a slot is declared does not change during the run, so it can differ in one direction
    // only. The set thus holds at most one entry per slot, and its size is the number of differing
    // slots, not of frames.
    std::set<std::pair<int, bool>> seen;
    PlayHostOrder(c, [&](const CallOutcome& o, const FrameOutput& out) {
        const std::vector<std::int32_t>& a = panel ? out.panel : out.sound;
        for (int k = 0; k < static_cast<int>(a.size()); ++k) {
            // An element still equal to kMarker after the frame counts as not written.
            const bool written = a[k] != kMarker;
            const bool declared = list.slots.count(k) != 0;
            // With only slot 3 declared, a frame that leaves it alone has written false and
            // declared true, and is reported as "leaves declared panel[3] unwritten". Later frames
            // with the same difference add nothing.
            if (written == declared || !seen.insert({k, written}).second) continue;
            const std::string slot = std::string(name) + "[" + std::to_string(k) + "]";
            c.Problem(o.call + (written ? " writes undeclared " : " leaves declared ") + slot +
                          (written ? "" : " unwritten"),
                      {"",
                       {{"call", o.call},
                        {"slot", slot},
                        {"seen", written ? "written" : "not written"},
                        {"expected", declared ? "written" : "not written"}}});
        }
    });
    c.Conclude(std::string("every frame writes exactly the declared ") + name + " slots",
               Counted(seen.size(), name + std::string(" slot differs"),
                       name + std::string(" slots differ")) +
                   " from the declared ones");
}

}  // namespace

void CheckArrayBounds(Context& c) {
    int frames = 0;
    // Set before any frame is played, because PlayWithExtremes asks it whose fault it has met: a
    // fault is this check's own when ArraySlot gives a non-empty answer for it.
    c.owns = [&](const CallOutcome& o) { return !c.h->ArraySlot(o).empty(); };
    const int size = c.options.arraySize != 0 ? c.options.arraySize : ats::kHostArraySize;
    // The whole run is played once per placement, since the result speaks of both ends of the
    // arrays; frames adds up over the two.
    for (GuardedArray::Against against :
         {GuardedArray::Against::kEnd, GuardedArray::Against::kStart}) {
        c.h->PlanArrays({size, against, false});
        PlayWithExtremes(c, [&](const CallOutcome&, const FrameOutput&) { ++frames; });
    }
    // The loop ends on the kStart placement, so the kEnd one is planned again before the check
    // concludes.
    c.h->PlanArrays({size, GuardedArray::Against::kEnd, false});
    c.Conclude("nothing read or written before or past the host's " + std::to_string(size) +
                   "-element panel and sound arrays in " + std::to_string(frames) + " frames",
               "accesses outside the host's " + std::to_string(size) + "-element arrays");
}

void CheckSoundCommands(Context& c) {
    // Keyed by slot and value: a slot that keeps the value 5 gives one warning, and a later 6 in
    // the same slot gives another.
    std::set<std::pair<std::size_t, std::int32_t>> seen;
    PlayHostOrder(c, [&](const CallOutcome& o, const FrameOutput& out) {
        for (std::size_t k = 0; k < out.sound.size(); ++k) {
            const std::int32_t v = out.sound[k];
            if (v == kMarker || IsSoundCommand(v) || !seen.insert({k, v}).second) continue;
            const std::string slot = "sound[" + std::to_string(k) + "]";
            c.Warning(slot + " = " + std::to_string(v) + " after " + o.call,
                      {"",
                       {{"call", o.call},
                        {"slot", slot},
                        {"seen", std::to_string(v)},
                        {"expected", "-10000 to 0, 1 or 2"}}});
        }
    });
    // This check itself raises only warnings, so the failure text speaks of a faulted call and the
    // last text covers the values.
    c.Conclude("every sound value written is -10000 to 0, 1 or 2",
               "a call faulted while the sound values were checked",
               "values the simulator does not take as sound commands (-10000 to 0, 1 or 2)");
}

void CheckHandleRange(Context& c) {
    struct Range {
        const char* name;
        std::int32_t ats::HandleCommand::*field;
        std::int32_t low, high;
    };
    // Both limits are allowed values. With the 8 brake and 5 power notches the message names,
    // brake may be 0 to 9 and power 0 to 5. The message writes those counts out, so it must follow
    // kDriveVehicle.
    const Range ranges[] = {
        {"brake", &ats::HandleCommand::brake, 0, kDriveVehicle.brakeNotches + 1},
        {"power", &ats::HandleCommand::power, 0, kDriveVehicle.powerNotches},
        {"reverser", &ats::HandleCommand::reverser, -1, 1},
        {"constantSpeed", &ats::HandleCommand::constantSpeed, ats::kConstantSpeedContinue,
         ats::kConstantSpeedDisable}};
    std::set<std::string> seen;
    PlayHostOrder(c, [&](const CallOutcome& o, const FrameOutput& out) {
        for (const Range& r : ranges) {
            const std::int32_t v = out.command.*r.field;
            // The range test comes first, so a good value never uses up the handle's single
            // report; only the first bad value of each handle is told.
            if ((v >= r.low && v <= r.high) || !seen.insert(r.name).second) continue;
            const std::string range = std::to_string(r.low) + " to " + std::to_string(r.high);
            c.Problem(o.call + " returns " + r.name + " " + std::to_string(v) + ", outside " +
                          range + " for a vehicle of 8 brake and 5 power notches",
                      {"",
                       {{"call", o.call},
                        {"handle", r.name},
                        {"seen", std::to_string(v)},
                        {"expected", range}}});
        }
    });
    c.Conclude("every handle position returned is within the vehicle's range",
               "handle positions out of the vehicle's range, which the simulator discards");
}

// The flag picks the array that is read and the name only words the messages, so the two must
// agree.
void CheckDeclaredPanelSlots(Context& c) { CheckDeclared(c, c.options.panel, "panel", true); }
void CheckDeclaredSoundSlots(Context& c) { CheckDeclared(c, c.options.sound, "sound", false); }

}  // namespace atshost::validate
