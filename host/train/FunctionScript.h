// The plug-in's panel slots that openBVE's function scripts read: infix pluginState[i], and in
// postfix the pluginstate and ats functions, which take the index from the stack. The host reads
// slot round(i) of the plug-in's panel; a checker can resolve i only where it is a constant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost::train {

struct ScriptSlot {
    bool constant = false;  // the index is a constant, so slot is known
    std::int64_t slot = 0;
    std::string index;  // the index expression as written
};

// Every pluginState[...] of an infix script.
std::vector<ScriptSlot> PluginSlotsOfInfix(std::string_view script);

// Every pluginstate and ats of a postfix script.
std::vector<ScriptSlot> PluginSlotsOfPostfix(std::string_view script);

// The value of an arithmetic expression of numbers, + - * / and parentheses; false for anything
// else, or a division by zero.
bool ConstantValue(std::string_view expression, double& value);

}  // namespace atshost::train
