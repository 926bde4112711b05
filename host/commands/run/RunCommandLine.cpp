/*
 * Fills a Command from the arguments of atshost run and refuses combinations that can be judged
 * without opening a file. ParseCommandLine registers each option with the variable it fills and
 * its help text, lets CommandLine parse them, then converts and checks the host and the time
 * limit, which arrive as text. Whether the scenarios, the train or the plug-in can be used is left
 * to RunCommand and MakePluginHost.
 */
#include "host/commands/run/RunCommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "host/cli/CommandLine.h"
#include "host/platform/ExitStatus.h"
#include "host/text/Nearest.h"

namespace atshost {

namespace {

// The plug-in DLL and its calls' time limit are atshost.exe's; this build takes them only to say
// where they belong.
#ifdef _WIN32
constexpr bool kLoadsDlls = true;
#else
constexpr bool kLoadsDlls = false;
#endif

// The options are not described here: each has its text where ParseCommandLine registers it.
const char kUsage[] =
    "usage: atshost run SCENARIO|RECORDING|FOLDER ... [options]\n"
    "\n"
    "Plays each scenario (a folder: every *.scenario in it, in name order) on a fresh load of\n"
    "the plug-in and prints a summary per scenario, and a total for several. A recording made by\n"
    "AtsRecorder.dll is replayed: its calls exactly as the simulator made them, each answer\n"
    "compared with the recorded one.\n";

// The statuses rise with severity, which RunCommand relies on when it takes the highest as the
// worst.
const char kFooter[] =
    "--trace, --chart, --html and --golden need a single scenario. Every output is checked before "
    "the\n"
    "first call (a regular file or none, in a folder that exists, not a file the run reads, not\n"
    "another output) and written only when the run reaches the scenario's end.\n"
    "\n"
    "exit status: 0 every expectation held; 1 an expectation failed or the trace differs from\n"
    "the golden one; 2 unusable scenario, plug-in, output or command line; 3 the plug-in faulted,\n"
    "hung or ended the process; 130 interrupted (Ctrl+C or a signal); several scenarios: the\n"
    "worst of these.\n"
#ifndef _WIN32
    "\n"
    "This build plays the plug-in logic linked into it; atshost.exe loads any plug-in DLL.\n"
#endif
    ;

// Leaves ms alone on failure. "250" gives 250; "250ms" is refused because reading stops at the m,
// and "0" because a limit of nothing would make every call late.
bool ParseMilliseconds(const std::string& text, std::uint32_t& ms) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the number around, hence the test for '-'. A number
    // too large for it comes back as its maximum, which the upper bound of 2147483647 refuses.
    if (text.empty() || *end != '\0' || text[0] == '-' || v == 0 || v > 0x7FFFFFFFull) {
        return false;
    }
    ms = static_cast<std::uint32_t>(v);
    return true;
}

// The names come from the profile table, so the help text and the suggestion for a mistyped host
// follow it when a profile is added.
std::vector<std::string_view> HostNames() {
    std::vector<std::string_view> names;
    for (int i = 0; i < kHostProfileCount; ++i) names.push_back(kHostProfiles[i].name);
    return names;
}

// "bve4 (the default), openbve, bridge or multiplexer".
std::string HostChoices() {
    // "(the default)" goes to entry 0, so the default profile has to stay first in the table. With
    // four names, the second and third follow a comma, and the fourth, where i + 1 is 4, follows
    // "or".
    const std::vector<std::string_view> names = HostNames();
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += std::string(names[i]) + (i == 0 ? " (the default)" : "");
    }
    return text;
}

}  // namespace

// Unlike line.Refuse, it needs no CommandLine object, so RunCommand can use it for what goes wrong
// after parsing.
int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost run: %s\n", message.c_str());
    return kExitUnusable;
}

int ParseCommandLine(const std::vector<std::string>& args, Command& c) {
    CommandLine line("atshost run", kUsage, kFooter);
    // Text for now: these two are converted after Parse, which fills them, so they have to outlive
    // it.
    std::string host, timeout;
    line.Words(c.inputs);
    // Parsed in every build: the build with linked logic needs the value to refuse the option and
    // say where it belongs.
    line.Value("--plugin", c.plugin.pluginPath, "PATH.dll",
               "the plug-in to load (default: the one a recording names, else Halvern_ats.dll "
               "beside atshost.exe)", "a path",
               !kLoadsDlls);
    line.Value("--timeout", timeout, "MS",
               "a call into the plug-in that takes longer has hung (default " +
                   std::to_string(kDefaultCallTimeoutMs) + ")",
               "a number of milliseconds above 0", !kLoadsDlls);
    line.Value("--trace", c.trace, "FILE.csv",
               "a row per frame: time, speed, handles, each slot the plug-in changed",
               "a file name");
    line.Value("--chart", c.chart, "FILE.svg",
               "speed, notches, and a lane per slot the plug-in changed", "a file name");
    line.Value("--html", c.html, "FILE.html",
               "a page of the run, event by event, with a cab view, for any browser",
               "a file name");
    line.Value("--golden", c.golden, "FILE.csv",
               "missing: the trace is recorded there; present: the trace must equal it (with "
               "--html, the page shows the golden run and every difference)",
               "a file name");
    line.Value("--junit", c.junit, "FILE.xml",
               "JUnit XML: a testsuite per scenario, a testcase per expect line", "a file name");
    line.Value("--json", c.json, "FILE.json", "the same results as JSON", "a file name");
    line.Value("--train", c.train, "FOLDER",
               "take from a train folder what the scenario leaves out: the vehicle spec (sent after "
               "every load, unless the scenario has a vehicle statement), the names of the slots "
               "the train wires, and (atshost.exe, without --plugin) the train's DLL",
               "a folder");
    line.Value("--host", host, "NAME",
               "call the plug-in as that simulator does: " + HostChoices() +
                   "; a refusal fails the run unless the scenario expects it, an invalid mark "
                   "warns (the command line wins over a host statement)",
               std::string("a name: ") + HostProfileNames());
    line.Flag("--explain", c.explain,
              "print what that host does, behaviour by behaviour, with the source of each (its "
              "code, by file and line, or unverified); plays nothing");
    line.Flag("--mark-unwritten", c.markUnwritten,
              "fill both arrays with 0x5EEDF00D before every frame; a slot still holding it was "
              "not written, and is left empty in the trace");
    line.Flag("--no-limit", c.noLimit, "allow runs over 100 million frames or traces over 10 GB");
    if (!line.Parse(args)) return kExitUnusable;
    // Comes before the checks below, so that --help works without a scenario or beside a wrong
    // host name.
    if (line.help()) {
        std::fputs(line.Help().c_str(), stdout);
        c.help = true;
        return kExitSuccess;
    }
    if (!host.empty()) {
        // c.host stays null unless --host was given. RunCommand and ReplayRefusal read null as
        // "not named", so the default profile must not be filled in here.
        c.host = FindHostProfile(host);
        if (c.host == nullptr) {
            const std::string near = DidYouMean(host, HostNames());
            return line.Refuse(
                "unknown host " + host + ": " +
                (near.empty() ? "expected " + std::string(HostProfileNames()) : near));
        }
    }
    if (!timeout.empty()) {
        if (!ParseMilliseconds(timeout, c.plugin.timeoutMs)) {
            return line.Refuse("--timeout needs a number of milliseconds above 0");
        }
        // The value alone cannot show that the option was given: --timeout 3000 equals the
        // default, yet MakePluginHost in the linked build has to refuse it.
        c.plugin.timeoutGiven = true;
    }
    if (c.explain && !c.inputs.empty()) {
        return line.Refuse(
            "--explain plays nothing: give it no scenario (--host NAME chooses the host)");
    }
    // Returns before the test for inputs, since --explain must have none.
    if (c.explain) return kExitSuccess;
    if (c.inputs.empty()) return line.Refuse("which scenario? Name a scenario file or a folder");
    // The test is exact: run.svg passes, while run.SVG and run.png are refused.
    if (!c.chart.empty() && !c.chart.ends_with(".svg")) {
        return line.Refuse("--chart " + c.chart + ": the chart is SVG; name it FILE.svg");
    }
    return kExitSuccess;
}

}  // namespace atshost
