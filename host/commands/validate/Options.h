// The validator's command line, shared by the supervisor and its child (which gets the same
// options, plus the checks it is to run and those that did not pass before it started).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace atshost::validate {

inline constexpr std::uint32_t kDefaultTimeoutMs = 3000;
inline constexpr int kDefaultCalls = 20000;

struct SlotList {
    bool given = false;
    std::set<int> slots;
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
};

// Reads argv[first..]; false with the reason in error.
bool ParseOptions(int argc, char** argv, int first, Options& options, std::string& error);

// The options again as arguments, for the child (without the child's part).
std::vector<std::string> OptionArguments(const Options& options);

// The usage text of atshost validate.
const char* ValidateUsage();

}  // namespace atshost::validate
