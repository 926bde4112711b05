#include "host/commands/run/RunCommandLine.h"

#include <cstdio>
#include <cstdlib>

#include "host/platform/ExitStatus.h"

namespace atshost {

namespace {

const char kRunUsage[] =
    "usage: atshost run SCENARIO|FOLDER ... [options]\n"
    "\n"
    "Plays each scenario (a folder: every *.scenario in it, in name order) on a fresh load of\n"
    "the plug-in and prints a summary per scenario, and a total for several.\n"
    "\n"
    "options (--opt VALUE or --opt=VALUE):\n"
#ifdef _WIN32
    "  --plugin PATH.dll   the plug-in to load (default: Halvern_ats.dll beside atshost.exe)\n"
    "  --timeout MS        a call into the plug-in that takes longer has hung (default 3000)\n"
#endif
    "  --trace FILE.csv    a row per frame: time, speed, handles, each slot the plug-in changed\n"
    "  --chart FILE.svg    speed, notches, and a lane per slot the plug-in changed\n"
    "  --html FILE.html    a page of the run, event by event, with a cab view, for any browser\n"
    "  --golden FILE.csv   missing: the trace is recorded there; present: the trace must equal it\n"
    "  --junit FILE.xml    JUnit XML: a testsuite per scenario, a testcase per expect line\n"
    "  --json FILE.json    the same results as JSON\n"
    "  --host NAME         call the plug-in as that simulator does: bve4 (the default), bve5,\n"
    "                      bve6, openbve, openbve-proxy, bridge or multiplexer; a refusal fails\n"
    "                      the run unless the scenario expects it, an invalid mark warns (the\n"
    "                      command line wins over a host statement)\n"
    "  --explain           print what that host does, behaviour by behaviour, with the source\n"
    "                      of each (its code, by file and line, or unverified); plays nothing\n"
    "  --mark-unwritten    fill both arrays with 0x5EEDF00D before every frame; a slot still\n"
    "                      holding it was not written, and is left empty in the trace\n"
    "  --no-limit          allow runs over 100 million frames or traces over 10 GB\n"
    "  --help              this text\n"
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

bool ParseMilliseconds(const std::string& text, std::uint32_t& ms) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || v == 0 || v > 0x7FFFFFFFull) {
        return false;
    }
    ms = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

const char* RunUsage() { return kRunUsage; }

int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost run: %s\n", message.c_str());
    return kExitUnusable;
}

int ParseCommandLine(int argc, char** argv, Command& c) {
    struct Valued {
        const char* name;
        std::string* into;
    };
    const Valued valued[] = {{"--plugin", &c.plugin.pluginPath},
                             {"--trace", &c.trace},
                             {"--chart", &c.chart},
                             {"--html", &c.html},
                             {"--golden", &c.golden},
                             {"--junit", &c.junit},
                             {"--json", &c.json}};
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            c.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            c.help = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto take = [&](std::string& into) {
            if (!hasValue) {
                if (i + 1 >= argc) return false;
                value = argv[++i];
            }
            into = value;
            return true;
        };
        bool known = false;
        for (const Valued& v : valued) {
            if (arg != v.name) continue;
            known = true;
            if (!take(*v.into) || v.into->empty()) {
                return Unusable(arg + " needs a " +
                                (v.into == &c.plugin.pluginPath ? "path" : "file name"));
            }
        }
        if (known) continue;
        if (arg == "--host") {
            std::string name;
            if (!take(name))
                return Unusable("--host needs a name: " + std::string(HostProfileNames()));
            c.host = FindHostProfile(name);
            if (c.host == nullptr) {
                return Unusable("unknown host " + name + ": expected " + HostProfileNames());
            }
        } else if (arg == "--timeout") {
            std::string ms;
            if (!take(ms) || !ParseMilliseconds(ms, c.plugin.timeoutMs)) {
                return Unusable("--timeout needs a number of milliseconds above 0");
            }
            c.plugin.timeoutGiven = true;
        } else if (arg == "--explain" && !hasValue) {
            c.explain = true;
        } else if ((arg == "--mark-unwritten" || arg == "--no-limit") && !hasValue) {
            (arg == "--mark-unwritten" ? c.markUnwritten : c.noLimit) = true;
        } else if (arg == "--mark-unwritten" || arg == "--no-limit") {
            return Unusable(arg + " takes no value");
        } else {
            return Unusable("unknown option " + arg + " (atshost run --help lists them)");
        }
    }
    if (c.help) return kExitSuccess;
    if (c.explain && !c.inputs.empty()) {
        return Unusable(
            "--explain plays nothing: give it no scenario (--host NAME chooses the host)");
    }
    if (c.explain) return kExitSuccess;
    if (c.inputs.empty()) return Unusable("which scenario? (atshost run --help)");
    if (!c.chart.empty() && !c.chart.ends_with(".svg")) {
        return Unusable("--chart " + c.chart + ": the chart is SVG; name it FILE.svg");
    }
    return kExitSuccess;
}

}  // namespace atshost
