// DescribeBehaviour: the header (the host, its version, each load of the recorder), then what the
// host did, a line a fact.
#include <cstdio>
#include <string>

#include "abi/HostRecords.h"
#include "host/commands/explain/HostBehaviour.h"
#include "recorder/RecordingFormat.h"

namespace atshost {

namespace {

// Turns the facts gathered in a HostBehaviour into report text and passes no verdict on them.
// DescribeBehaviour takes the finished header, then appends one indented line per topic to the
// same string through a local lambda. The small helpers give counts, examples, value maps and
// times one wording, and they share no state: each returns a string of its own. Where a topic has
// nothing to show, the line either says so in words or is left out, so a zero is not mistaken for
// an observation.
constexpr const char* kOutcomeWords[atsrec::kOutcomeCount] = {"loaded",
                                                              "no settings file",
                                                              "settings unusable",
                                                              "plug-in missing",
                                                              "plug-in not loadable",
                                                              "plug-in for the other machine",
                                                              "no GetPluginVersion"};

std::string Times(std::uint64_t n) { return n == 1 ? "1 time" : std::to_string(n) + " times"; }

// The number is printed in each case and only exactly 1 takes the singular: 0 gives "0 calls".
std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Hex(std::int32_t v) {
    char text[16];
    // The cast prints a negative value as its 32 bits: -1 gives 0xFFFFFFFF, ten characters and the
    // terminator, which the buffer holds.
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

// A Windows FILETIME (100 ns since 1601, UTC) as "2026-12-21 10:15:02 UTC".
std::string UtcTime(std::uint64_t filetime) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    // Tested before the arithmetic, which would otherwise turn a missing time into a plausible
    // 1601-01-01.
    if (filetime == 0) return "unknown";
    // The division is done unsigned and its quotient fits a signed 64-bit number for any input, so
    // the subtraction can go below zero without wrapping.
    const std::int64_t seconds =
        static_cast<std::int64_t>(filetime / kTicksPerSecond) - kSecondsFrom1601To1970;
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative remainder and has
    // to borrow a day. One second before 1970 gives day 0, rest -1, which becomes day -1, rest
    // 86399: 23:59:59 on 1969-12-31.
    if (rest < 0) rest += 86400, --days;
    // Days since 1970 to a civil date (Howard Hinnant's algorithm).
    days += 719468;
    // The days now count from 1 March of year 0, which puts a leap day at the end of its year. An
    // era is 400 years or 146097 days; the correction for negative days makes the division round
    // down. For 1970-01-01, 719468 days give era 4.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365, so the result stays within 0 to 399. For
    // 1970-01-01 doe is 135080, yoe is 369 and doy is 306.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and 153 is the days of five months from March on. With doy
    // 306, mp is 10 and the day is 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began before them, so they add one:
    // 369 + 1600 + 1 is 1970.
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// "-1 (2 times), 0 (3 times)": each value with its count.
std::string Values(const std::map<std::int32_t, std::uint64_t>& values) {
    std::string text;
    // The map runs in ascending order of its keys, so the list is sorted by value, not by when or
    // how often a value was sent.
    for (const auto& [value, count] : values) {
        text += (text.empty() ? "" : ", ") + std::to_string(value) + " (" + Times(count) + ")";
    }
    return text.empty() ? "none" : text;
}

// Unlike Values, this gives an empty text for an empty map, so the callers test the map first.
std::string Counted(const std::map<std::string, std::uint64_t>& texts) {
    std::string text;
    for (const auto& [what, count] : texts) {
        text += (text.empty() ? "" : "; ") + what + " (" + Times(count) + ")";
    }
    return text;
}

// "none", or "3 (the first: SetBrake(0), call 9)".
std::string Seen(const Example& e) {
    return e.count == 0 ? "none" : std::to_string(e.count) + " (the first: " + e.first + ")";
}

std::string Ms(double ms) {
    char text[32];
    // Three significant digits: 16.6667 gives "16.7 ms" and 1234 gives "1.23e+03 ms".
    std::snprintf(text, sizeof text, "%.3g ms", ms);
    return text;
}

std::string Header(const HostBehaviour& b) {
    const RecordedHost& h = b.host;
    std::string out = "host: " + h.executable + " (" +
                      (h.machine == atsrec::kMachineAmd64 ? "x86-64" : "i386") + ", process " +
                      std::to_string(h.processId) + ", started " + UtcTime(h.processStart) + ")\n";
    // versionWhy selects the text: empty means the version was read, exactly "none" means there is
    // no resource, and anything else is printed as the reason. Whoever fills it must keep that
    // exact word.
    out += "host version: " +
           (b.versionWhy.empty()     ? DescribeVersion(b.version)
            : b.versionWhy == "none" ? std::string("none (the executable carries no version "
                                                   "resource)")
                                     : "unreadable: " + b.versionWhy) +
           "\n";
    char recorder[64];
    // The major number is in the upper 16 bits and the minor in the lower: 0x00010002 prints as
    // 1.2.
    std::snprintf(recorder, sizeof recorder, "recorder: %u.%u, format %u\n",
                  h.recorderVersion >> 16, h.recorderVersion & 0xFFFF, h.formatVersion);
    out += recorder;
    for (std::size_t i = 0; i < b.loads.size(); ++i) {
        const LoadFacts& l = b.loads[i];
        const RecordedSession& s = l.session;
        const std::string load = "load " + std::to_string(i + 1) + ": ";
        out += load + kOutcomeWords[static_cast<int>(s.outcome)] + ": " + s.message + "\n";
        if (s.pluginBytes != 0) {
            out += load + "plug-in " + s.plugin + ", " + std::to_string(s.pluginBytes) +
                   " bytes, SHA-256 " + s.Sha256Text() + "\n";
        }
        // firstCalls holds the opening calls of the load; the dots follow only if the load made
        // more calls than are listed.
        std::string first;
        for (const std::string& c : l.firstCalls) first += (first.empty() ? "" : ", ") + c;
        out += load + Plural(l.calls, "call", "calls") + ", " +
               Plural(l.frames, "frame", "frames") + "; from its start: " + first +
               (l.calls > l.firstCalls.size() ? ", ..." : "") + "\n";
    }
    return out + "end: " + b.end + "\n";
}

}  // namespace

std::string DescribeBehaviour(const HostBehaviour& b) {
    std::string out = Header(b) + "\nwhat the host did:\n";
    const auto line = [&](const std::string& what, const std::string& text) {
        out += "  " + what + ": " + text + "\n";
    };
    std::string versions;
    for (const auto& [v, n] : b.versions) {
        versions += (versions.empty() ? "" : ", ") + Hex(v) + " (" + Times(n) + ")";
    }
    line("version", "GetPluginVersion right after Load in " + std::to_string(b.versionAfterLoad) +
                        " of " + Plural(b.loadCalls, "Load call", "Load calls") + ", " +
                        Plural(b.versionElsewhere, "other call", "other calls") +
                        (versions.empty() ? "" : "; it answered " + versions) +
                        (b.wentOnAfterRefusal.count == 0
                             ? ""
                             : "; after a version other than " + Hex(ats::kInterfaceVersion) +
                                   " the host went on: " + Seen(b.wentOnAfterRefusal)));
    // Adds up the counts, not the values: -1 sent twice and 0 sent three times make 5 starts, the
    // total that startsWithHandles is a part of.
    const std::uint64_t starts = [&] {
        std::uint64_t n = 0;
        for (const auto& [v, count] : b.starts) n += count;
        return n;
    }();
    line("Initialize",
         Values(b.starts) + (starts == 0 ? ""
                                         : "; " + std::to_string(b.startsWithHandles) + " of " +
                                               std::to_string(starts) +
                                               " followed at once by SetPower, SetBrake and "
                                               "SetReverser"));
    if (!b.afterStarts.empty())
        line("after Initialize, before the next frame", Counted(b.afterStarts));
    // Repeats are split at a load's first frame because HandleSetters in ProfileMatch.cpp weighs
    // them apart: a host that holds its setters may repeat a value before that frame but not after
    // it.
    line("handle setters", Plural(b.setters, "call", "calls") +
                               " besides those right after a start; repeating the "
                               "value the plug-in last got: " +
                               Seen(b.repeatsFirst) + " before a load's first frame, " +
                               Seen(b.repeatsLater) +
                               " after it; not just before a frame: " + Seen(b.notBeforeElapse) +
                               "; all three sent before the first frame in " +
                               std::to_string(b.firstFramesWithAllThree) + " of " +
                               Plural(b.firstFrames, "load", "loads"));
    line("horns", Values(b.horns));
    line(
        "doors, signals and beacons before a frame",
        b.eventOrders.empty() ? "never two kinds between the same frames" : Counted(b.eventOrders));
    line("frames", std::to_string(b.frames) + " in " + Plural(b.loads.size(), "load", "loads") +
                       "; with no time passed: " + Seen(b.zeroSteps) +
                       "; with the time going back: " + Seen(b.backSteps) + "; longer than " +
                       std::to_string(kLongStepMs) + " ms: " + Seen(b.longSteps) +
                       " (the longest step " + std::to_string(b.longestStep) +
                       " ms); split (two frames at once, the time moving on): " +
                       std::to_string(SplitSteps(b)));
    if (b.haveTime) {
        line("times",
             "from " + std::to_string(b.minTime) + " to " + std::to_string(b.maxTime) + " ms");
    }
    // The order of the tests matters. With no steps, moved.count is 0 and equals steps as well, so
    // both later tests would hold and claim something about frames that were not there.
    line("arrays",
         b.steps == 0         ? "never two frames in one load"
         : b.moved.count == 0 ? "kept at the same place on all " +
                                    Plural(b.steps, "frame", "frames") + " after each load's first"
         : b.moved.count == b.steps
             ? "fresh on every frame (" + Plural(b.steps, "frame", "frames") +
                   " after each load's first)"
             : "moved on " + std::to_string(b.moved.count) + " of " + std::to_string(b.steps) +
                   " frames (the first: " + b.moved.first + ")");
    line("current",
         b.currents.count == 0 ? "0 on every frame" : "other than 0 on " + Seen(b.currents));
    line("write-back", "a sound's 1 set back to 2 before the next frame: " + Seen(b.writtenBack) +
                           "; left at 1: " + Seen(b.leftOnce));
    line("other changes by the host between frames", Seen(b.hostChanges));
    std::uint64_t unloaded = 0, unloadedWithout = 0;
    for (const LoadFacts& l : b.loads) {
        // A load still in place when the recording ended is skipped, since its Dispose might have
        // come later; only an unload settles the question.
        if (l.end != LoadEnd::kUnloaded) continue;
        ++unloaded;
        unloadedWithout += !l.disposed;
    }
    line("Dispose", Plural(b.disposes, "call", "calls") + "; of " +
                        Plural(unloaded, "load", "loads") + " the host unloaded, " +
                        std::to_string(unloadedWithout) + " without Dispose" +
                        (b.loads.empty() || b.loads.back().end == LoadEnd::kUnloaded
                             ? ""
                             : "; the last load was still loaded when the recording ended"));
    std::string threads;
    for (const auto& [id, t] : b.threads) {
        std::string exports;
        for (int e = 0; e < ats::kExportCount; ++e) {
            // exports is a set of bits, bit e standing for kExportNames[e]. The shift binds
            // tighter than the &, so 5 lists the names at 0 and 2.
            if ((t.exports >> e & 1) != 0) {
                exports += (exports.empty() ? "" : ", ") + std::string(ats::kExportNames[e]);
            }
        }
        threads += (threads.empty() ? "" : "; ") + std::string("thread ") + std::to_string(id) +
                   ": " + Plural(t.calls, "call", "calls") + " (" + exports + ")";
    }
    // The first entry is read only when there is exactly one, so begin() is valid here.
    line("threads", b.threads.size() == 1
                        ? "every call on thread " + std::to_string(b.threads.begin()->first)
                        : threads);
    double median = 0, p99 = 0;
    // FrameIntervals fills median and p99 by reference and its result picks the branch. The
    // condition is evaluated in full before either branch, so Ms sees the filled values.
    line("frame interval", FrameIntervals(b, median, p99)
                               ? "median " + Ms(median) + ", 99th percentile " + Ms(p99) + " (" +
                                     Plural(b.intervalsMs.size(), "interval", "intervals") + ")"
                               : "never two frames in one load");
    // From here on a line appears only if there is something to report, unlike the topics above
    // that print "none".
    if (b.unreturned.count > 0) line("calls that never returned", Seen(b.unreturned));
    if (b.stackMistakes.count > 0) {
        line("calls whose plug-in removed other than its argument bytes", Seen(b.stackMistakes));
    }
    return out;
}

}  // namespace atshost
