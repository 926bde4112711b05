// The host calls of a scenario statement, as a host makes them: a start or horn word as that
// host's number, a key press as its key down and then its key up.
#pragma once

#include <cstdint>
#include <optional>

#include "host/calls/Calls.h"
#include "host/calls/Plugin.h"
#include "host/hosts/HostProfile.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// A key press makes the most: its key down and its key up.
inline constexpr int kMostCallsPerStatement = 2;

// The calls s makes as host makes them, in order, into calls; returns how many (none for a
// frame, an expectation, a name or a host statement, whose calls are not these).
int CallsOf(const HostProfile& host, const Statement& s, HostCall (&calls)[kMostCallsPerStatement]);

// Makes one call; returns the plug-in's answer to a version call.
inline std::optional<std::int32_t> SendCall(Plugin& plugin, const HostCall& call) {
    return RowOf(call.call).make(plugin, call.args);
}

// Makes every call of s as host makes them; returns the plug-in's answer to a version statement.
std::optional<std::int32_t> SendCalls(Plugin& plugin, const HostProfile& host, const Statement& s);

}  // namespace atshost
