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

bool Read(const std::string& path, RecordedHost& host, std::vector<RecordedSession>& sessions,
          std::vector<RecordedCall>& calls, RecordingEnd& end) {
    std::string error;
    if (ReadRecording(path, host, sessions, calls, end, error)) return true;
    std::fprintf(stderr, "recording_check: %s\n", error.c_str());
    return false;
}

int Show(const std::string& path) {
    RecordedHost host;
    std::vector<RecordedSession> sessions;
    std::vector<RecordedCall> calls;
    RecordingEnd end;
    if (!Read(path, host, sessions, calls, end)) return 2;
    std::printf("host: %s (%s, process %u)\n", host.executable.c_str(),
                host.machine == atsrec::kMachineAmd64 ? "x86-64" : "i386", host.processId);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const RecordedSession& s = sessions[i];
        std::printf("load %zu: %s: %s\n", i + 1, kOutcomeNames[static_cast<int>(s.outcome)],
                    s.message.c_str());
        if (s.pluginBytes != 0) {
            std::printf("load %zu plug-in: %s, %llu bytes, SHA-256 %s\n", i + 1, s.plugin.c_str(),
                        static_cast<unsigned long long>(s.pluginBytes), s.Sha256Text().c_str());
        }
    }
    // A few calls by name: all of a short recording, the first and last three of a long one.
    constexpr std::size_t kEnds = 3;
    std::string named;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls.size() > 2 * kEnds + 2 && i >= kEnds && i + kEnds < calls.size()) {
            if (i == kEnds) named += ", ...";
            continue;
        }
        named += (i == 0 ? ": " : ", ") + DescribeCall(calls[i]);
        if (calls[i].exportIndex == ats::kGetPluginVersion && calls[i].returned) {
            named += " = " + std::to_string(calls[i].version);
        }
        if (!calls[i].returned) named += " (never returned)";
    }
    std::printf("calls: %zu%s\n", calls.size(), named.c_str());
    RecordingReader reader;  // for the end's description
    std::string error;
    reader.Open(path, error);
    for (RecordedCall c; reader.Next(c);) {
    }
    std::printf("end: %s\n", reader.DescribeEnd().c_str());
    return 0;
}

int Compare(const std::string& recording, const std::string& scenarioPath,
            const HostProfile* profile, std::uint16_t machine, int faultAtElapse) {
    Scenario scenario;
    std::vector<std::string> errors;
    if (!ReadScenario(scenarioPath, scenario, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 2;
    }
    LinkedPlugin linked;
    linked.Reload();
    LoggingPlugin log(linked);
    RunOptions options;
    options.host = profile;
    RunReport report;
    PlayScenario(scenario, log, options, report);
    std::vector<RecordedCall> expected = log.calls();

    RecordedHost host;
    std::vector<RecordedSession> sessions;
    std::vector<RecordedCall> calls;
    RecordingEnd end;
    if (!Read(recording, host, sessions, calls, end)) return 2;
    int failed = 0;
    const auto fail = [&](const std::string& what) {
        std::printf("%s: %s\n", recording.c_str(), what.c_str());
        failed = 1;
    };
    if (machine != 0 && host.machine != machine) fail("recorded on the other machine");
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].outcome != atsrec::Outcome::kLoaded) {
            fail("load " + std::to_string(i + 1) + ": " + sessions[i].message);
        }
    }
    CallComparison comparison = CallComparison::kEverything;
    if (faultAtElapse > 0) {
        comparison = CallComparison::kCallsOnly;
        int elapses = 0;
        std::size_t keep = 0;
        while (keep < expected.size() && elapses < faultAtElapse) {
            if (expected[keep++].exportIndex == ats::kElapse) ++elapses;
        }
        expected.resize(keep);
        if (!end.inCall || calls.empty() || calls.back().exportIndex != ats::kElapse) {
            fail("the recording should end inside Elapse " + std::to_string(faultAtElapse));
        }
    } else if (end.inCall) {
        fail("the recording ends inside a call");
    }
    const std::string difference = FirstDifference(expected, calls, comparison);
    if (!difference.empty()) fail(difference);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].session != calls[i - 1].session) continue;
        if (calls[i].thread != calls[i - 1].thread) {
            fail("call " + std::to_string(i + 1) + " came from another thread");
            break;
        }
        if (calls[i].clock < calls[i - 1].clock) {
            fail("call " + std::to_string(i + 1) + "'s clock went back");
            break;
        }
    }
    if (failed == 0) {
        std::printf("%s: the %zu calls of %zu load%s are those %s makes of %s\n", recording.c_str(),
                    calls.size(), sessions.size(), sessions.size() == 1 ? "" : "s",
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
