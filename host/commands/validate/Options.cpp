/*
 * Turns the validator's command line into Options, and Options back into the command line of the
 * child process that runs the plug-in. Declare ties each option's name to a text, and both
 * directions go through it, so parent and child agree on the names. ParseOptions lets CommandLine
 * fill the texts, then converts them one by one and stops at the first it has to refuse.
 * ChildArguments starts from a copy of those texts, takes out what only the parent does and puts
 * in the checks to run.
 */
#include "host/commands/validate/Options.h"

#include <cstdio>
#include <cstdlib>

#include "abi/HostRecords.h"
#include "host/cli/CommandLine.h"

namespace atshost::validate {

namespace {

// The largest array the validator gives a plug-in; hosts that extend them stay far below.
constexpr int kLargestArray = 1 << 16;
// One hour. It must stay within 32 bits, since ParseOptions narrows the timeout to that.
constexpr unsigned long long kLongestTimeoutMs = 3600000;
// Must fit an int, to which ParseOptions casts the number of calls.
constexpr unsigned long long kMostCalls = 100000000;

// The synopsis is written by hand: an option added to Declare for users has to be added here as
// well.
const char kUsage[] =
    "usage: atshost validate PLUGIN.dll [--json FILE] [--junit FILE] [--repro FILE]\n"
    "                                   [--check ID]... [--skip ID]... [--list]\n"
    "                                   [--seed N] [--calls N] [--timeout MS]\n"
    "                                   [--array-size N] [--panel-slots LIST]\n"
    "                                   [--sound-slots LIST]\n"
    "\n"
    "Checks a plug-in DLL the way the simulator uses it; the plug-in runs in a child process, so\n"
    "that nothing it does can take the validator down. Each check prints PASS, WARN, FAIL or SKIP\n"
    "(with the reason). Exit status: 0 nothing failed, 1 a check failed, 2 an unusable command\n"
    "line or a file that cannot be checked here.\n";

// Adds the slots of a list to list.slots: "0-5,8-11" gives ten. An empty item, as in "1,,2", is
// refused, while a comma at the very end is accepted. After an error, the slots of the items
// before the bad one stay in the list.
bool ParseSlots(const std::string& text, SlotList& list, int size, std::string& error) {
    list.given = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(i, comma - i);
        int a = -1, b = -1;
        char extra;
        // extra catches anything after the number or range, as it raises the count of items read.
        // "3-5" reads two in the first scan; "7" reads one in the second, and b becomes 7 too;
        // "3-5x" and "3-" match neither and are refused.
        if (std::sscanf(item.c_str(), "%d-%d%c", &a, &b, &extra) == 2 ||
            (std::sscanf(item.c_str(), "%d%c", &a, &extra) == 1 && (b = a, true))) {
            // With a not above b, testing a against 0 and b against size bounds the whole range.
            // "5-2" is refused, not turned round.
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

// The text, if any, as a number from least to most; false when it is given and is not one.
bool Number(const std::string& text, unsigned long long least, unsigned long long most,
            unsigned long long& value) {
    // An absent option counts as valid and leaves value untouched, so callers must test the text
    // before they use the number.
    if (text.empty()) return true;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    // strtoull stops at the first character that is no digit, so "12x" leaves end at the x. It
    // also takes a minus sign and wraps the result, hence the test of the first character.
    return *end == '\0' && text[0] != '-' && value >= least && value <= most;
}

// Every option of the validator, bound to texts; the child's are hidden from the help text.
void Declare(CommandLine& line, OptionTexts& t) {
    // The texts are bound, not copied: Parse writes to them and Arguments reads from them, so t
    // must outlive line.
    line.Words(t.words);
    line.Flag("--list", t.list,
              "the checks: id, family, machines, what each needs, what it checks");
    line.Values("--check", t.only, "ID", "run only this check (repeatable) and the checks it needs",
                "a check id (--list shows them)");
    line.Values("--skip", t.skip, "ID",
                "leave this check out (repeatable); the checks needing it are skipped",
                "a check id (--list shows them)");
    line.Value("--json", t.json, "FILE", "the report as JSON, written whatever happens",
               "a file name");
    line.Value("--junit", t.junit, "FILE", "the report as JUnit XML, a testcase per check id",
               "a file name");
    line.Value("--repro", t.repro, "FILE",
               "a failing robustness run, shrunk, as a scenario for atshost run", "a file name");
    line.Value("--seed", t.seed, "N",
               "the robustness run's seed (default 1); the same seed, the same run",
               "a whole number");
    line.Value("--calls", t.calls, "N",
               "the robustness run's length (default " + std::to_string(kDefaultCalls) + ")",
               "a number of calls, 1 to " + std::to_string(kMostCalls));
    line.Value("--timeout", t.timeout, "MS",
               "the time each call may take (default " + std::to_string(kDefaultTimeoutMs) + ")",
               "milliseconds, 1 to " + std::to_string(kLongestTimeoutMs));
    line.Value(
        "--array-size", t.arraySize, "N",
        "the panel and sound arrays' length (default " + std::to_string(ats::kHostArraySize) +
            "; some hosts: 1024)",
        std::to_string(ats::kHostArraySize) + " to " + std::to_string(kLargestArray) + " elements");
    line.Value("--panel-slots", t.panelSlots, "LIST",
               "the panel slots every frame writes, such as 0-5,8-11", "a list such as 0-5,8-11");
    line.Value("--sound-slots", t.soundSlots, "LIST", "the sound slots every frame writes",
               "a list such as 0-5,8-11");
    // The supervised child's part.
    line.Value("--plugin", t.plugin, "PATH", "", "a path", true);
    line.Value("--run", t.run, "IDS", "", "check ids", true);
    line.Value("--load-from", t.loadFrom, "PATH", "", "a path", true);
    line.Values("--unmet", t.unmet, "ID:WHY", "", "a check id and why", true);
    line.Values("--known", t.known, "FAULT", "", "a fault", true);
}

}  // namespace

// Returns true for help as well, with nothing converted, so callers must look at o.help before
// they use the rest. On false, o may be partly filled.
bool ParseOptions(const std::vector<std::string>& args, bool child, Options& o) {
    CommandLine line(kValidateCommand, kUsage);
    OptionTexts& t = o.texts;
    Declare(line, t);
    if (child) DeclareChildHandles(line, t.handles);
    if (!line.Parse(args)) return false;
    // Before any value is converted, so a bad number beside the help option does not keep the help
    // from being shown.
    if (line.help()) {
        std::fputs(line.Help().c_str(), stdout);
        o.help = true;
        return true;
    }
    o.list = t.list;
    o.jsonPath = t.json;
    o.junitPath = t.junit;
    o.reproPath = t.repro;
    o.only = t.only;
    o.skip = t.skip;
    o.loadFrom = t.loadFrom;
    o.known = t.known;
    // Shared by the four numbers below. Number leaves it alone for an absent option, so after
    // "--seed 7" it still holds 7 when no timeout is given; the empty() test before each
    // assignment keeps that 7 out of the timeout.
    unsigned long long n = 0;
    if (!Number(t.seed, 0, ~0ull, n)) return line.Refuse("--seed needs a whole number"), false;
    if (!t.seed.empty()) o.seed = n;
    if (!Number(t.timeout, 1, kLongestTimeoutMs, n)) {
        return line.Refuse("--timeout needs milliseconds, 1 to " +
                           std::to_string(kLongestTimeoutMs)),
               false;
    }
    if (!t.timeout.empty()) o.timeoutMs = static_cast<std::uint32_t>(n);
    if (!Number(t.calls, 1, kMostCalls, n)) {
        return line.Refuse("--calls needs a number of calls, 1 to " + std::to_string(kMostCalls)),
               false;
    }
    if (!t.calls.empty()) o.calls = static_cast<int>(n);
    if (!Number(t.arraySize, ats::kHostArraySize, kLargestArray, n)) {
        return line.Refuse("--array-size needs " + std::to_string(ats::kHostArraySize) + " to " +
                           std::to_string(kLargestArray) + " elements"),
               false;
    }
    if (!t.arraySize.empty()) o.arraySize = static_cast<int>(n);
    // An arraySize of 0 stands for the usual length. The slots are parsed after it because they
    // are checked against it: with "--array-size 1024" slots up to 1023 are allowed.
    const int size = o.arraySize != 0 ? o.arraySize : ats::kHostArraySize;
    std::string error;
    if ((!t.panelSlots.empty() && !ParseSlots(t.panelSlots, o.panel, size, error)) ||
        (!t.soundSlots.empty() && !ParseSlots(t.soundSlots, o.sound, size, error))) {
        return line.Refuse(error), false;
    }
    // Splits the ids that ChildArguments joined with commas. They are not checked here.
    for (std::size_t at = 0; at < t.run.size();) {
        std::size_t comma = t.run.find(',', at);
        if (comma == std::string::npos) comma = t.run.size();
        o.run.push_back(t.run.substr(at, comma - at));
        at = comma + 1;
    }
    for (const std::string& item : t.unmet) {
        // Splits at the first colon, so the reason may contain colons itself but the id may not.
        // An item without one is dropped, and a repeated id keeps its last reason.
        const std::size_t colon = item.find(':');
        if (colon != std::string::npos) o.unmet[item.substr(0, colon)] = item.substr(colon + 1);
    }
    // The child's plug-in comes from --plugin, never from a plain word. Without it the result is
    // false, with no message from here.
    if (child) {
        o.path = t.plugin;
        return !o.path.empty();
    }
    if (t.words.size() > 1) return line.Refuse("one plug-in at a time: " + t.words[1]), false;
    if (!t.words.empty()) o.path = t.words[0];
    // --list alone needs no plug-in.
    if (o.path.empty() && !o.list) return line.Refuse("which plug-in?"), false;
    return true;
}

// Seed, calls, timeout, array size, slots and --repro go over as the texts the user gave, so the
// child converts them by the same rules.
std::vector<std::string> ChildArguments(const Options& o) {
    CommandLine line(kValidateCommand, kUsage);
    OptionTexts t = o.texts;
    t.words.clear();
    t.plugin = o.path;
    // What the child does not do: list, write the reports, or pick its checks.
    t.list = false;
    t.json.clear();
    t.junit.clear();
    t.only.clear();
    t.skip.clear();
    // Taken from o and not from its texts, like run, unmet and known below, so that what was
    // changed in o after parsing reaches the child.
    t.loadFrom = o.loadFrom;
    t.run.clear();
    // Two ids "a" and "b" become "a,b", so an id must hold no comma.
    for (const std::string& id : o.run) t.run += (t.run.empty() ? "" : ",") + id;
    t.unmet.clear();
    for (const auto& [id, why] : o.unmet) t.unmet.push_back(id + ":" + why);
    t.known = o.known;
    // DeclareChildHandles is not called here, so the arguments returned carry no handles.
    Declare(line, t);
    return line.Arguments();
}

}  // namespace atshost::validate
