// The validator's command line, shared by the supervisor and its child: the child is started
// with the same options, as the same declarations write them, plus the checks it is to run and
// why each check that did not pass before it started did not.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/win32/Supervisor.h"

namespace atshost::validate {

inline constexpr std::uint32_t kDefaultTimeoutMs = 3000;
inline constexpr int kDefaultCalls = 20000;

struct SlotList {
    bool given = false;
    std::set<int> slots;
};

// Each option as it was written, which the child is given again.
struct OptionTexts {
    std::vector<std::string> words;  // the plug-in (the user's command line)
    std::string plugin;              // the plug-in (the child's)
    std::string json, junit, repro, seed, timeout, calls, arraySize, panelSlots, soundSlots;
    std::vector<std::string> only, skip;
    bool list = false;
    // The child's part.
    std::string run, loadFrom;
    std::vector<std::string> unmet, known;
    ChildHandles handles;
};

struct Options {
    std::string path;
    std::string jsonPath, junitPath, reproPath;
    std::uint64_t seed = 1;
    SlotList panel, sound;
    std::uint32_t timeoutMs = kDefaultTimeoutMs;
    int calls = kDefaultCalls;
    int arraySize = 0;  // 0: the host's usual size
    bool list = false;
    bool help = false;
    std::vector<std::string> only, skip;  // --check, --skip

    // The child's part: the checks to run, and why each check that did not pass did not.
    std::vector<std::string> run;
    std::map<std::string, std::string> unmet;
    std::vector<std::string> known;  // faults earlier children met, as EncodeKnownFault wrote them
    std::string loadFrom;            // the file to load in place of path (a copy), if any

    OptionTexts texts;
};

inline constexpr char kValidateCommand[] = "atshost validate";

// Reads args, the words after "validate" (child: the supervised child's own). With --help, prints
// the help text and sets help. False after saying what is wrong.
bool ParseOptions(const std::vector<std::string>& args, bool child, Options& options);

// The options again as the child's arguments, with the child's part.
std::vector<std::string> ChildArguments(const Options& options);

}  // namespace atshost::validate
