// The calls a run makes on a plug-in between its frames, one row each: the words a scenario
// writes for it, the integers it takes, how the chart labels and groups it, and the Plugin method
// that makes it. The scenario reader, the run loop, the chart and the page all read this table.
// Elapse is made by the frame statements; `key press K` is a key down and then its key up, two
// calls with no frame between.
#pragma once

#include <cstdint>
#include <optional>

#include "host/calls/Plugin.h"

namespace atshost {

// In the order of kCalls, which is also the order in which the reader lists the statements.
enum class Call : std::uint8_t {
    Load,
    Dispose,
    Reload,  // no simulator's call: the plug-in unloaded and loaded afresh
    Version,
    Vehicle,
    Start,
    Jump,  // no call of its own: the host's jump to a station, which makes the calls it makes
    Power,
    Brake,
    Reverser,
    KeyDown,
    KeyUp,
    DoorOpen,
    DoorClose,
    Horn,
    Signal,
    Beacon,
};
inline constexpr int kCallCount = 17;

// The chart's marks for the calls between frames.
enum class CallGroup : std::uint8_t { Key, Door, Other };

// SetVehicleSpec's five fields are the most integers a call takes; the vehicle statement's train
// brake follows them (its BrakeSystem and delay), for the host profile alone.
inline constexpr int kVehicleSpecFields = 5;
inline constexpr int kVehicleBrakeSystem = kVehicleSpecFields;
inline constexpr int kVehicleBrakeDelay = kVehicleSpecFields + 1;
inline constexpr int kMostCallArguments = kVehicleSpecFields + 2;
using CallArguments = std::int32_t[kMostCallArguments];

struct CallRow {
    Call call;
    const char* words;  // as a scenario writes it and the page names it: "key down"
    const char* label;  // as the chart labels it: "doors open"
    int argumentCount;  // the integers it takes, in the order written (the call's own)
    CallGroup group;
    // Makes the call on plugin; the plug-in's answer, where the call has one (the version).
    std::optional<std::int32_t> (*make)(Plugin& plugin, const CallArguments& args);
    // The export it makes (an ats::ExportIndex), by which a recording names the call; -1 where it
    // makes none of its own.
    int exportIndex = -1;
    // Bit i set: argument i is a 32-bit float's bit pattern, written as a decimal number (the
    // beacon's distance).
    std::uint8_t floats = 0;
};

extern const CallRow kCalls[kCallCount];

inline const CallRow& RowOf(Call call) { return kCalls[static_cast<int>(call)]; }

// The row that makes an export, or null for one no row makes (Elapse: the frame statements).
const CallRow* RowOfExport(int exportIndex);

// One call as a run makes it: its arguments as the host sends them, and the line of the scenario
// statement that makes it.
struct HostCall {
    Call call;
    int line;
    CallArguments args;
};

// The simulator's ATS keys, by key code: S, A1, A2, B1, B2, C1, C2, D, E, F, G, H, I, J, K, L.
inline constexpr int kKeyNameCount = 16;

// The simulator's name of an ATS key code ("S", "A1", ... "L"), or null outside 0 to 15.
const char* KeyName(std::int32_t code);

}  // namespace atshost
