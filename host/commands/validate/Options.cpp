#include "host/commands/validate/Options.h"

#include <cstdio>
#include <cstdlib>

#include "abi/HostRecords.h"

namespace atshost::validate {

namespace {

// The largest array the validator gives a plug-in; hosts that extend them stay far below.
constexpr int kLargestArray = 1 << 16;

bool ParseSlots(const std::string& text, SlotList& list, int size, std::string& error) {
    list.given = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(i, comma - i);
        int a = -1, b = -1;
        char extra;
        if (std::sscanf(item.c_str(), "%d-%d%c", &a, &b, &extra) == 2 ||
            (std::sscanf(item.c_str(), "%d%c", &a, &extra) == 1 && (b = a, true))) {
            if (a < 0 || b >= size || a > b) {
                error = "bad slot range '" + item + "': slots are 0 to " + std::to_string(size - 1);
                return false;
            }
            for (int s = a; s <= b; ++s) list.slots.insert(s);
        } else {
            error = "bad slot list item '" + item + "': expected N or N-M";
            return false;
        }
        i = comma + 1;
    }
    return true;
}

bool Number(const char* text, unsigned long long least, unsigned long long most,
            unsigned long long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && text[0] != '-' && value >= least && value <= most;
}

}  // namespace

// The usage text around the default array size, which is written from its constant.
const char kUsageBefore[] =
    "usage: atshost validate PLUGIN.dll [--json FILE] [--junit FILE] [--repro FILE]\n"
    "                                   [--check ID]... [--skip ID]... [--list]\n"
    "                                   [--seed N] [--calls N] [--timeout MS]\n"
    "                                   [--array-size N] [--panel-slots LIST]\n"
    "                                   [--sound-slots LIST]\n"
    "\n"
    "Checks a plug-in DLL the way the simulator uses it; the plug-in runs in a child process, so\n"
    "that nothing it does can take the validator down. Each check prints PASS, WARN, FAIL or SKIP\n"
    "(with the reason). Exit status: 0 nothing failed, 1 a check failed, 2 an unusable command\n"
    "line or a file that cannot be checked here.\n"
    "  --list              the checks: id, family, machines, what each needs, what it checks\n"
    "  --check ID          run only this check (repeatable) and the checks it needs\n"
    "  --skip ID           leave this check out (repeatable); the checks needing it are skipped\n"
    "  --json FILE         the report as JSON, written whatever happens\n"
    "  --junit FILE        the report as JUnit XML, a testcase per check id\n"
    "  --repro FILE        a failing robustness run, shrunk, as a scenario for atshost run\n"
    "  --seed N            the robustness run's seed (default 1); the same seed, the same run\n"
    "  --calls N           the robustness run's length (default 20000)\n"
    "  --timeout MS        the time each call may take (default 3000)\n"
    "  --array-size N      the panel and sound arrays' length (default ";
const char kUsageAfter[] =
    "; some hosts: 1024)\n"
    "  --panel-slots LIST  the panel slots every frame writes, such as 0-5,8-11\n"
    "  --sound-slots LIST  the sound slots every frame writes\n";

const char* ValidateUsage() {
    static const std::string usage =
        kUsageBefore + std::to_string(ats::kHostArraySize) + kUsageAfter;
    return usage.c_str();
}

bool ParseOptions(int argc, char** argv, int first, Options& o, std::string& error) {
    std::string panelText, soundText;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        const char* inlineValue = nullptr;
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = argv[i] + equals + 1;
            arg.resize(equals);
        }
        auto value = [&]() -> const char* {
            if (inlineValue != nullptr) return inlineValue;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        unsigned long long n = 0;
        if (arg == "--json" || arg == "--junit" || arg == "--repro") {
            const char* v = value();
            if (v == nullptr || *v == '\0') return (error = arg + " needs a file name", false);
            (arg == "--json" ? o.jsonPath : arg == "--junit" ? o.junitPath : o.reproPath) = v;
        } else if (arg == "--seed") {
            if (!Number(value(), 0, ~0ull, n))
                return (error = "--seed needs a whole number", false);
            o.seed = n;
        } else if (arg == "--timeout") {
            if (!Number(value(), 1, 3600000, n)) {
                return (error = "--timeout needs milliseconds, 1 to 3600000", false);
            }
            o.timeoutMs = static_cast<std::uint32_t>(n);
        } else if (arg == "--calls") {
            if (!Number(value(), 1, 100000000, n)) {
                return (error = "--calls needs a number of calls, 1 to 100000000", false);
            }
            o.calls = static_cast<int>(n);
        } else if (arg == "--array-size") {
            if (!Number(value(), ats::kHostArraySize, kLargestArray, n)) {
                return (error = "--array-size needs " + std::to_string(ats::kHostArraySize) +
                                " to " + std::to_string(kLargestArray) + " elements",
                        false);
            }
            o.arraySize = static_cast<int>(n);
        } else if (arg == "--panel-slots" || arg == "--sound-slots") {
            const char* v = value();
            if (v == nullptr) return (error = arg + " needs a list such as 0-5,8-11", false);
            (arg == "--panel-slots" ? panelText : soundText) = v;
        } else if (arg == "--check" || arg == "--skip") {
            const char* v = value();
            if (v == nullptr || *v == '\0') {
                return (error = arg + " needs a check id (--list shows them)", false);
            }
            (arg == "--check" ? o.only : o.skip).push_back(v);
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--run") {
            const char* v = value();
            std::string list = v == nullptr ? "" : v;
            for (std::size_t at = 0; at < list.size();) {
                std::size_t comma = list.find(',', at);
                if (comma == std::string::npos) comma = list.size();
                o.run.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (arg == "--load-from") {
            const char* v = value();
            if (v != nullptr) o.loadFrom = v;
        } else if (arg == "--known") {
            const char* v = value();
            if (v != nullptr) o.known.push_back(v);
        } else if (arg == "--unmet") {
            const char* v = value();
            const std::string item = v == nullptr ? "" : v;
            const std::size_t colon = item.find(':');
            if (colon != std::string::npos) o.unmet[item.substr(0, colon)] = item.substr(colon + 1);
        } else if (arg.rfind("--", 0) == 0) {
            return (error = "unknown option " + arg, false);
        } else if (o.path.empty()) {
            o.path = arg;
        } else {
            return (error = "one plug-in at a time: " + arg, false);
        }
    }
    const int size = o.arraySize != 0 ? o.arraySize : ats::kHostArraySize;
    if (!panelText.empty() && !ParseSlots(panelText, o.panel, size, error)) return false;
    if (!soundText.empty() && !ParseSlots(soundText, o.sound, size, error)) return false;
    if (o.path.empty() && !o.list && !o.help) return (error = "which plug-in?", false);
    return true;
}

std::vector<std::string> OptionArguments(const Options& o) {
    std::vector<std::string> args = {o.path,
                                     "--seed",
                                     std::to_string(o.seed),
                                     "--timeout",
                                     std::to_string(o.timeoutMs),
                                     "--calls",
                                     std::to_string(o.calls)};
    if (o.arraySize != 0) {
        args.push_back("--array-size");
        args.push_back(std::to_string(o.arraySize));
    }
    if (!o.loadFrom.empty()) {
        args.push_back("--load-from");
        args.push_back(o.loadFrom);
    }
    if (!o.reproPath.empty()) {
        args.push_back("--repro");
        args.push_back(o.reproPath);
    }
    auto slots = [&](const char* option, const SlotList& list) {
        if (!list.given) return;
        std::string text;
        for (int s : list.slots) text += (text.empty() ? "" : ",") + std::to_string(s);
        args.push_back(option);
        args.push_back(text);
    };
    slots("--panel-slots", o.panel);
    slots("--sound-slots", o.sound);
    return args;
}

}  // namespace atshost::validate
