// recording_check: holds a recording made through AtsRecorder.dll against what the scenario that
// drove it makes, and shows what a recording holds. Exit status 0 when it holds, 1 when not, 2
// on wrong use or a recording that cannot be read.
//
//   recording_check compare RECORDING SCENARIO [--host NAME] [--machine i386|x86-64]
//                   [--fault-at-elapse N]
//       Plays SCENARIO on the plug-in logic linked in here, under the host profile (the
//       scenario's own without --host), logging every call, and compares those calls with the
//       recording's: the calls, their arguments, the arrays before and after each Elapse and
//       what came back. With --fault-at-elapse the plug-in behind the recorder was another one
//       that never returned from its Nth Elapse: only the host's side up to that call is
//       compared, and the recording must end inside it.
//   recording_check show RECORDING
//       The host, each load of the recorder with its outcome and message, the calls (a few by
//       name) and the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/linked/LinkedPlugin.h"
#include "host/recording/LoggingPlugin.h"
#include "host/recording/Recording.h"
#include "host/run/Run.h"
#include "host/scenario/Scenario.h"

namespace atshost {
namespace {

constexpr const char* kOutcomeNames[atsrec::kOutcomeCount] = {"loaded",
                                                              "no settings",
                                                              "bad settings",
                                                              "plug-in missing",
                                                              "plug-in not loadable",
                                                              "plug-in for the other machine",
                                                              "no GetPluginVersion"};

int Usage() {
    std::fprintf(stderr,
                 "usage: recording_check compare RECORDING SCENARIO [--host NAME] "
                 "[--machine i386|x86-64] [--fault-at-elapse N]\n"
                 "       recording_check show RECORDING\n");
    return 2;
}

int Show(const std::string& path) {
    RecordingReader reader;
    std::string error;
    if (!reader.Open(path, error)) {
        std::fprintf(stderr, "recording_check: %s\n", error.c_str());
        return 2;
    }
    // A few calls by name: all of a short recording, the first and last three of a long one.
    constexpr std::size_t kEnds = 3;
    std::vector<std::string> first, last;
    std::size_t calls = 0;
    for (RecordedCall c; reader.Next(c); ++calls) {
        std::string named = DescribeCall(c);
        if (c.exportIndex == ats::kGetPluginVersion && c.returned) {
            named += " = " + std::to_string(c.version);
        }
        if (!c.returned) named += " (never returned)";
        if (first.size() < kEnds) {
            first.push_back(named);
            continue;
        }
        last.push_back(named);
        if (last.size() > kEnds + 2) last.erase(last.begin());
    }
    if (!reader.error().empty()) {
        std::fprintf(stderr, "recording_check: %s\n", reader.error().c_str());
        return 2;
    }
    const RecordedHost& host = reader.host();
    std::printf("host: %s (%s, process %u)\n", host.executable.c_str(),
                host.machine == atsrec::kMachineAmd64 ? "x86-64" : "i386", host.processId);
    const auto& sessions = reader.sessions();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const RecordedSession& s = sessions[i];
        std::printf("load %zu: %s: %s\n", i + 1, kOutcomeNames[static_cast<int>(s.outcome)],
                    s.message.c_str());
        if (s.pluginBytes != 0) {
            std::printf("load %zu plug-in: %s, %llu bytes, SHA-256 %s\n", i + 1, s.plugin.c_str(),
                        static_cast<unsigned long long>(s.pluginBytes), s.Sha256Text().c_str());
        }
    }
    if (last.size() > kEnds && calls > 2 * kEnds + 2) {
        last.erase(last.begin(), last.end() - static_cast<std::ptrdiff_t>(kEnds));
        first.push_back("...");
    }
    std::string named;
    for (const auto* part : {&first, &last}) {
        for (const std::string& n : *part) named += (named.empty() ? ": " : ", ") + n;
    }
    std::printf("calls: %zu%s\n", calls, named.c_str());
    std::printf("end: %s\n", reader.DescribeEnd().c_str());
    return 0;
}

// Holds each call the linked plug-in gets against the recording's next, as the run goes: a long
// run is compared without keeping its calls.
int Compare(const std::string& recording, const std::string& scenarioPath,
            const HostProfile* profile, std::uint16_t machine, int faultAtElapse) {
    Scenario scenario;
    std::vector<std::string> errors;
    if (!ReadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 2;
    }
    RecordingReader reader;
    std::string error;
    if (!reader.Open(recording, error)) {
        std::fprintf(stderr, "recording_check: %s\n", error.c_str());
        return 2;
    }
    int failed = 0;
    const auto fail = [&](const std::string& what) {
        std::printf("%s: %s\n", recording.c_str(), what.c_str());
        failed = 1;
    };
    const CallComparison comparison =
        faultAtElapse > 0 ? CallComparison::kCallsOnly : CallComparison::kEverything;
    std::string difference;
    std::size_t compared = 0;
    int elapses = 0;
    RecordedCall previous, got;
    bool havePrevious = false;
    const auto next = [&](const RecordedCall& expected) {
        if (!difference.empty() || (faultAtElapse > 0 && elapses >= faultAtElapse)) return;
        if (expected.exportIndex == ats::kElapse) ++elapses;
        ++compared;
        const std::string call = "call " + std::to_string(compared) + ", " + DescribeCall(expected);
        if (!reader.Next(got)) {
            difference = call + ": the recording ends before it" +
                         (reader.error().empty() ? "" : " (" + reader.error() + ")");
            return;
        }
        std::string d = CallDifference(expected, got, comparison);
        if (d.empty() && havePrevious && got.session == previous.session) {
            if (got.thread != previous.thread) d = "it came from another thread";
            if (got.clock < previous.clock) d = "its clock went back";
        }
        if (!d.empty()) difference = call + ": " + d;
        previous = got;
        havePrevious = true;
    };
    LinkedPlugin linked;
    linked.Reload();
    LoggingPlugin log(linked, next);
    RunOptions options;
    options.host = profile;
    RunReport report;
    PlayScenario(scenario, log, options, report);

    if (!difference.empty()) fail(difference);
    RecordedCall extra;
    if (difference.empty() && reader.Next(extra)) {
        fail(std::to_string(compared) + " calls expected; the recording has more, from " +
             DescribeCall(extra));
    }
    while (reader.Next(extra)) {
    }
    if (!reader.error().empty()) fail(reader.error());
    if (machine != 0 && reader.host().machine != machine) fail("recorded on the other machine");
    const auto& sessions = reader.sessions();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].outcome != atsrec::Outcome::kLoaded) {
            fail("load " + std::to_string(i + 1) + ": " + sessions[i].message);
        }
    }
    if (faultAtElapse > 0) {
        if (!reader.end().inCall || got.exportIndex != ats::kElapse || got.returned) {
            fail("the recording should end inside Elapse " + std::to_string(faultAtElapse) + "; " +
                 reader.DescribeEnd());
        }
    } else if (reader.end().inCall) {
        fail(reader.DescribeEnd());
    }
    if (failed == 0) {
        std::printf("%s: the %zu calls of %zu load%s are those %s makes of %s\n", recording.c_str(),
                    compared, sessions.size(), sessions.size() == 1 ? "" : "s",
                    profile != nullptr ? std::string(profile->name).c_str()
                                       : (scenario.host.empty() ? "bve4" : scenario.host.c_str()),
                    scenarioPath.c_str());
    }
    return failed;
}

}  // namespace
}  // namespace atshost

int main(int argc, char** argv) {
    using namespace atshost;
    if (argc == 3 && std::strcmp(argv[1], "show") == 0) return Show(argv[2]);
    if (argc < 4 || std::strcmp(argv[1], "compare") != 0) return Usage();
    const HostProfile* profile = nullptr;
    std::uint16_t machine = 0;
    int faultAt = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        if (option == "--host") {
            profile = FindHostProfile(value);
            if (profile == nullptr) return Usage();
        } else if (option == "--machine") {
            machine = value == "x86-64" ? atsrec::kMachineAmd64 : atsrec::kMachineI386;
        } else if (option == "--fault-at-elapse") {
            faultAt = std::atoi(value.c_str());
        } else {
            return Usage();
        }
    }
    return Compare(argv[2], argv[3], profile, machine, faultAt);
}
