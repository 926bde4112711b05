// The plug-in's life as hosts live it: the usual calling order, frames before Initialize,
// repeated Load and Dispose, unloading with and without Dispose, and the same outputs for the
// same calls whatever happened before and whatever the stack held.
#include <cstdio>
#include <vector>

#include "host/commands/validate/Checks.h"
#include "host/commands/validate/Drive.h"
#include "host/win32/Faults.h"

namespace atshost::validate {

namespace {

// The rounds of three of the checks below, whose concluding texts say "three" in words: a change
// here needs those texts changed too.
constexpr int kRounds = 3;

// One frame of a drive, its outputs copied, so that a whole drive can be held and compared with a
// later one.
struct Recorded {
    std::string call;
    FrameOutput out;
};
using Recording = std::vector<Recorded>;

// Plays one drive and keeps each frame handed to the callback, in order. What into held is dropped
// first. Callers compare recordings only when this returned true.
bool Record(Context& c, Recording& into) {
    into.clear();
    return PlayHostOrder(c, [&](const CallOutcome& o, const FrameOutput& out) {
        into.push_back({o.call, out});
    });
}

// The first output in which two recordings of the same calls differ, named for a person.
bool FirstDifference(const Recording& a, const Recording& b, const std::string& aName,
                     const std::string& bName, std::string& text, Detail& d) {
    // Only the frames both recordings have are compared, so a longer tail in one is not reported
    // as a difference, and an empty recording differs from nothing.
    for (std::size_t n = 0; n < a.size() && n < b.size(); ++n) {
        const FrameOutput& x = a[n].out;
        const FrameOutput& y = b[n].out;
        std::string output;
        std::int32_t vx = 0, vy = 0;
        const std::int32_t cx[] = {x.command.brake, x.command.power, x.command.reverser,
                                   x.command.constantSpeed};
        const std::int32_t cy[] = {y.command.brake, y.command.power, y.command.reverser,
                                   y.command.constantSpeed};
        // In the order of cx and cy, since k indexes all three.
        const char* names[] = {"brake", "power", "reverser", "constantSpeed"};
        // An output already named ends this loop and keeps the two after it from running, so the
        // command's fields come before the panel, and the panel before the sound.
        for (int k = 0; k < 4 && output.empty(); ++k) {
            // The commas make the three assignments one statement, all of them under the if.
            if (cx[k] != cy[k]) output = names[k], vx = cx[k], vy = cy[k];
        }
        // The bound is x's alone, here and for the sound: both recordings must have been played
        // with arrays of the same size.
        for (std::size_t k = 0; k < x.panel.size() && output.empty(); ++k) {
            if (x.panel[k] != y.panel[k]) {
                output = "panel[" + std::to_string(k) + "]", vx = x.panel[k], vy = y.panel[k];
            }
        }
        for (std::size_t k = 0; k < x.sound.size() && output.empty(); ++k) {
            if (x.sound[k] != y.sound[k]) {
                output = "sound[" + std::to_string(k) + "]", vx = x.sound[k], vy = y.sound[k];
            }
        }
        if (output.empty()) continue;
        // Frame fills every slot with kMarker beforehand, so a slot that still holds it is shown
        // as one the plug-in left alone.
        auto shown = [](std::int32_t v) {
            return v == kMarker ? std::string("not written") : std::to_string(v);
        };
        // The two names follow their values, so callers pass phrases that read on from them:
        // values 1 and kMarker in slot 5 of frame 3 end in "panel[5] is 1 after the first load,
        // not written after the second".
        text = "frame " + std::to_string(n) + ", " + a[n].call + ": " + output + " is " +
               shown(vx) + " " + aName + ", " + shown(vy) + " " + bName;
        d.fields = {{"frame", std::to_string(n)},
                    {"call", a[n].call},
                    {"output", output},
                    {"first", shown(vx)},
                    {"second", shown(vy)}};
        return true;
    }
    return false;
}

}  // namespace

// Frames are counted as they are played, so the text gives the number this drive really had, not
// the planned one.
void CheckCallingOrder(Context& c) {
    int frames = 0;
    PlayHostOrder(c, [&](const CallOutcome&, const FrameOutput&) { ++frames; });
    std::string fewer;
    // Asked after the drive, because the number of frames is chosen from the timing of the first
    // calls. The average shown is rounded to whole milliseconds.
    if (c.h->DriveFrames() < Harness::kUsualDriveFrames) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.0f", c.h->TypicalCallMs());
        fewer = " (fewer than the usual " + std::to_string(Harness::kUsualDriveFrames) +
                " in every drive of the checks: its calls take about " + ms +
                " ms, and a drive is kept to about a second)";
    }
    c.Conclude("Load, SetVehicleSpec, Initialize, " + std::to_string(frames) +
                   " frames with events" + fewer + ", a restart and Dispose",
               "a call in the host's usual order faulted");
}

// Fresh loads the DLL without calling its Load export, so this frame is the first export called,
// with no vehicle and no initial state given. If the loading fails, the frame is left out.
void CheckElapseBeforeInitialize(Context& c) {
    if (c.h->Fresh()) c.Returned(c.h->Frame(1000, 50.0f));
    c.Conclude("a frame straight after loading returns normally",
               "a frame before Load and Initialize faulted");
}

void CheckRepeatedLoadDispose(Context& c) {
    Harness& h = *c.h;
    if (h.Fresh()) {
        // Fresh stays outside the loop: whatever the plug-in's globals hold after one Dispose is
        // still there at the next Load. The frames come at times 0, 16 and 32.
        for (int i = 0; i < kRounds; ++i) {
            if (!c.Returned(h.Void(kLoad)) || !c.Returned(h.Frame(i * 16, 0.0f)) ||
                !c.Returned(h.Void(kDispose))) {
                break;
            }
        }
    }
    c.Conclude("three rounds of Load, a frame and Dispose in one load of the DLL",
               "a call in repeated Load and Dispose faulted");
}

void CheckUnloadReload(Context& c) {
    Harness& h = *c.h;
    for (int i = 0; i < kRounds; ++i) {
        // Fresh is inside the loop here, so each round after the first unloads the copy that the
        // round before disposed of. The last copy is left loaded.
        if (!h.Fresh()) {
            c.Problem("the DLL could not be loaded again after FreeLibrary");
            break;
        }
        if (!c.Returned(h.Void(kLoad)) || !c.Returned(h.Frame(0, 0.0f)) ||
            !c.Returned(h.Void(kDispose))) {
            break;
        }
    }
    c.Conclude("the DLL unloaded and loaded again three times",
               "a call after unloading and loading the DLL again faulted");
}

void CheckReloadWithoutDispose(Context& c) {
    Harness& h = *c.h;
    // Threads of the plug-in's that still run when the host unloads it without Dispose: the
    // DLL is not unloaded under them here, and the check ends.
    auto stranded = [&] {
        // RunningThreads rather than PluginThreads: it waits until threads just started have
        // begun, so that it finds the ones an unload would find.
        const std::vector<unsigned long> running = h.RunningThreads();
        for (unsigned long id : running) {
            c.Problem("thread " + std::to_string(id) +
                          ", started in the plug-in's code, still runs when the DLL is unloaded "
                          "without Dispose: it would run on in unloaded code and take the host "
                          "down",
                      {"", {{"thread", std::to_string(id)}}});
        }
        return !running.empty();
    };
    for (int i = 0; i < kRounds; ++i) {
        // Asked before Fresh, because an unload with threads still running throws StrandedThreads;
        // here each thread is reported by its id first. Round 0 has no earlier run of this check
        // to look at.
        if (i > 0 && stranded()) break;
        if (!h.Fresh()) {
            c.Problem("the DLL could not be loaded again after an unload without Dispose");
            break;
        }
        if (!c.Returned(h.Void(kLoad)) ||
            !c.Returned(h.Call(kSetVehicleSpec, &kDriveVehicle, "SetVehicleSpec(8, 5, ...)")) ||
            !c.Returned(h.Int(kInitialize, ats::kStartServiceBrake)) ||
            !c.Returned(h.Frame(0, 0.0f)) || !c.Returned(h.Frame(16, 5.0f))) {
            break;
        }
        // No Dispose: the next round unloads the DLL as it is.
        if (i + 1 == kRounds && !stranded()) h.Unload();
    }
    c.Conclude("three runs ended by unloading the DLL without Dispose",
               "threads of the plug-in's still run when it is unloaded without Dispose");
}

void CheckDeterminism(Context& c) {
    // Both drives run with the same fill, held until the function ends, so that leftovers on the
    // stack cannot be what makes the outputs differ. CheckUninitialisedReads looks for that.
    const FilledCalls alike(*c.h, kFillA);
    Recording first, second;
    // The second drive is played only if the first succeeded, and a failure in either leaves
    // nothing to compare.
    if (Record(c, first) && Record(c, second)) {
        std::string text;
        Detail d;
        if (FirstDifference(first, second, "after the first load", "after the second", text, d)) {
            c.Problem(text, d);
        }
    }
    c.Conclude("the same calls after two fresh loads give the same outputs",
               "the same calls after two fresh loads give different outputs");
}

// The counterpart of CheckDeterminism: the calls stay the same and only the fill changes between
// the drives. Outputs that vary from load to load for another reason would differ here as well, so
// read this result together with that check's.
void CheckUninitialisedReads(Context& c) {
    Recording a, b;
    bool ok = false, ok2 = false;
    {
        // The block ends this fill before the next one is made, so each drive runs under one fill
        // only.
        const FilledCalls filled(*c.h, kFillA);
        ok = Record(c, a);
    }
    if (ok) {
        const FilledCalls filled(*c.h, kFillB);
        ok2 = Record(c, b);
    }
    std::string text;
    Detail d;
    // ok2 can be true only when ok was, so this one test covers both recordings.
    if (ok2 && FirstDifference(a, b, "with the stack and registers filled with " + Hex(kFillA),
                               "with them filled with " + Hex(kFillB), text, d)) {
        c.Problem(text + ": the plug-in reads memory or a register it never wrote", d);
    }
    c.Conclude(
        "the host's calling order gives the same outputs whatever the stack and the "
        "scratch registers held",
        "outputs depend on what the stack or the registers held before the call");
}

}  // namespace atshost::validate
