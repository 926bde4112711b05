// A seeded run of random calls with extreme arguments. Every fault is an instance of the check's
// failure; the first one is shrunk to a short call sequence that still faults the same way and
// handed to the supervisor as a scenario that atshost run replays.
#include <windows.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "host/commands/validate/Checks.h"
#include "host/text/Counted.h"
#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"

namespace atshost::validate {

namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kFrameMs = 16;
// Frames come most often, as they do in the simulator: this many extra draws mean Elapse.
constexpr int kExtraFrameDraws = 8;
// Shrinking stops after this many replays, with the shortest sequence found so far.
constexpr int kMostReplays = 400;
// A shrunk sequence this short is shown in the summary itself.
constexpr std::size_t kShownSteps = 6;
// The run's time, with its shrinking: a plug-in whose calls are slow gets fewer calls than asked
// for, and the validator still finishes in well under a minute.
constexpr double kBudgetMs = 10000;

// Milliseconds since start, by the performance counter.
double Since(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

struct Step {
    int index;
    std::int32_t a[5];
    float speed;
};

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // splitmix64: the same seed replays the same run on any machine.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::int32_t ExtremeInt() {
        static const std::int32_t edges[] = {kIntMin, kIntMin + 1, -10000, -1, 0,  1,  2,  3,
                                             4,       8,           9,      10, 11, 12, 25, 255,
                                             256,     kIntMax - 1, kIntMax};
        switch (Next() % 3) {
            case 0:
                return edges[Next() % std::size(edges)];
            case 1:
                return static_cast<std::int32_t>(Next() % 41) - 20;
            default:
                return static_cast<std::int32_t>(Next());
        }
    }
    float ExtremeSpeed() {
        static const float edges[] = {std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::denorm_min(),
                                      -0.0f,
                                      0.0f,
                                      131.99998474121094f,
                                      132.0f,
                                      39.999996185302734f,
                                      40.0f};
        if (Next() % 2 == 0) return edges[Next() % std::size(edges)];
        return static_cast<float>(static_cast<double>(Next() % 100000) / 100.0 - 300.0);
    }
    std::int32_t NextTime() {
        switch (Next() % 8) {
            case 0:
                return time_ = kIntMin;
            case 1:
                return time_ = kIntMax;
            case 2:
                return time_ = static_cast<std::int32_t>(Next());
            case 3:
                return time_ = time_ / 2;  // backwards, as on a restart
            default:
                time_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(time_) + kFrameMs);
                return time_;
        }
    }
    Step NextStep() {
        Step s{};
        const int which = static_cast<int>(Next() % (kExportCount + kExtraFrameDraws));
        s.index = which >= kExportCount ? static_cast<int>(kElapse) : which;
        if (s.index == kElapse) {
            s.a[0] = NextTime();
            s.speed = ExtremeSpeed();
        } else {
            for (std::int32_t& v : s.a) v = ExtremeInt();
        }
        return s;
    }

  private:
    std::uint64_t state_;
    std::int32_t time_ = 0;
};

CallOutcome Play(Harness& h, const Step& s) {
    switch (s.index) {
        case kElapse:
            return h.Frame(s.a[0], s.speed);
        case kSetVehicleSpec: {
            const ats::VehicleSpec spec{s.a[0], s.a[1], s.a[2], s.a[3], s.a[4]};
            return h.Call(s.index, &spec, "SetVehicleSpec(" + std::to_string(s.a[0]) + ", ...)");
        }
        case kSetBeaconData: {
            const ats::BeaconData b{s.a[0], s.a[1], static_cast<float>(s.a[2]), s.a[3]};
            return h.Call(s.index, &b, "SetBeaconData(" + std::to_string(s.a[0]) + ", ...)");
        }
        default:
            return kExportArgBytes[s.index] == 4 ? h.Int(s.index, s.a[0]) : h.Void(s.index);
    }
}

// The scenario statement that makes the same call through atshost run.
std::string Statement(const Step& s) {
    const std::string n = std::to_string(s.a[0]);
    switch (s.index) {
        case kLoad:
            return "load";
        case kDispose:
            return "dispose";
        case kGetPluginVersion:
            return "version";
        case kSetVehicleSpec:
            return "vehicle " + n + " " + std::to_string(s.a[1]) + " " + std::to_string(s.a[2]) +
                   " " + std::to_string(s.a[3]) + " " + std::to_string(s.a[4]);
        case kInitialize:
            return "start " + n;
        case kElapse: {
            std::string speed = s.speed != s.speed ? "nan" : Speed(s.speed);
            return "frame " + n + " " + speed;
        }
        case kSetPower:
            return "power " + n;
        case kSetBrake:
            return "brake " + n;
        case kSetReverser:
            return "reverser " + n;
        case kKeyDown:
            return "key down " + n;
        case kKeyUp:
            return "key up " + n;
        case kHornBlow:
            return "horn " + n;
        case kDoorOpen:
            return "door open";
        case kDoorClose:
            return "door close";
        case kSetSignal:
            return "signal " + n;
        case kSetBeaconData:
            return "beacon " + n + " " + std::to_string(s.a[1]) + " " + std::to_string(s.a[2]) +
                   " " + std::to_string(s.a[3]);
        default:
            return "";
    }
}

struct Signature {
    std::string call;
    std::uint32_t code = 0;
    std::uintptr_t address = 0;
    bool operator==(const Signature&) const = default;
};

Signature SignatureOf(const CallOutcome& o) {
    return {o.call.substr(0, o.call.find('(')), o.fault.code,
            AddressIdentifies(o.fault.code) ? o.fault.address : 0};
}

// Whether the steps, on a fresh load, end in the same fault at their last step.
bool StillFaults(Harness& h, const std::vector<Step>& steps, const Signature& target) {
    if (!h.Fresh()) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CallOutcome o = Play(h, steps[i]);
        if (o.faulted) return i + 1 == steps.size() && SignatureOf(o) == target;
    }
    return false;
}

// Removes chunks of ever smaller size while the fault stays, keeping the faulting call last,
// until the time since start reaches the budget.
std::vector<Step> Shrink(Harness& h, std::vector<Step> steps, const Signature& target,
                         const LARGE_INTEGER& start) {
    int replays = 0;
    auto more = [&] { return replays < kMostReplays && Since(start) < kBudgetMs; };
    for (std::size_t chunk = steps.size() / 2; chunk >= 1 && more();) {
        bool removed = false;
        for (std::size_t at = 0; at + 1 < steps.size() && more();) {
            const std::size_t n = std::min(chunk, steps.size() - 1 - at);
            std::vector<Step> fewer(steps.begin(), steps.begin() + at);
            fewer.insert(fewer.end(), steps.begin() + at + n, steps.end());
            ++replays;
            if (StillFaults(h, fewer, target)) {
                steps = std::move(fewer);
                removed = true;
            } else {
                at += n;
            }
        }
        if (!removed) chunk /= 2;
    }
    return steps;
}

}  // namespace

void CheckRobustness(Context& c) {
    Harness& h = *c.h;
    c.summaryCountsFaults = true;
    Random random(c.options.seed);
    int faults = 0;
    std::vector<Step> sinceLoad;
    std::vector<Step> first;
    Signature firstSignature;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    h.Fresh();
    int done = 0;
    for (int n = 0; n < c.options.calls && Since(start) < kBudgetMs; ++n, ++done) {
        const Step s = random.NextStep();
        sinceLoad.push_back(s);
        CallOutcome o = Play(h, s);
        if (!o.faulted) continue;
        ++faults;
        if (first.empty()) {
            first = sinceLoad;
            firstSignature = SignatureOf(o);
        }
        o.call += " (call " + std::to_string(n + 1) + ")";
        c.Returned(o);  // loads the plug-in afresh
        sinceLoad.clear();
    }
    // A clean end, so that threads the plug-in ends in Dispose do not count against it here.
    c.Returned(h.Void(kDispose));
    const std::string replay = "seed " + std::to_string(c.options.seed) + " (--seed " +
                               std::to_string(c.options.seed) + " replays it)";
    std::string shrunk;
    if (!first.empty() && !c.IsBlocked()) {
        const std::vector<Step> shortest = Shrink(h, first, firstSignature, start);
        std::string scenario = "# The shortest call sequence found that faults in " +
                               firstSignature.call + " as atshost validate's " + replay +
                               " did.\n# Replay it with: atshost run FILE --plugin PLUGIN.dll\n";
        std::string inline_;
        for (const Step& s : shortest) {
            scenario += Statement(s) + "\n";
            inline_ += (inline_.empty() ? "" : "; ") + Statement(s);
        }
        shrunk = "; the first fault shrinks to " + std::to_string(shortest.size()) +
                 (shortest.size() == 1 ? " call" : " calls") +
                 (shortest.size() <= kShownSteps ? ": " + inline_ : "") +
                 (c.options.reproPath.empty() ? " (--repro FILE writes them as a scenario)"
                                              : " (written to " + c.options.reproPath + ")");
        ChildSide::Send(std::string("repro\x1F") + scenario);
    }
    std::string cut;
    if (done < c.options.calls) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.0f", h.TypicalCallMs());
        cut = " (of the " + std::to_string(c.options.calls) + " asked for: the run stops at " +
              std::to_string(static_cast<int>(kBudgetMs / 1000)) + " s, and its calls took about " +
              ms + " ms each)";
    }
    c.Conclude(Counted(done, "random call", "random calls") + " with extreme arguments" + cut +
                   ", no fault; " + replay,
               std::to_string(faults) + " of " + Counted(done, "random call", "random calls") +
                   cut + " faulted; " + replay + shrunk);
}

}  // namespace atshost::validate
