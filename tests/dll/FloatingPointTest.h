// The DLL under a host that runs with floating-point exceptions unmasked: frames with NaN, infinite
// and denormal speeds, and speeds at the two thresholds, must neither trap nor answer differently
// from a run under the default setting. Built for both the 32-bit and the 64-bit test program.
#pragma once

#include <string>
#include <vector>

#include "host/calls/Plugin.h"

namespace atstest {

// Plays the speed frames twice from a fresh load, masked and unmasked, and returns one line per
// failure (empty when everything held). A trap inside the plug-in ends the process with status 1
// after naming the frame.
std::vector<std::string> CheckUnmaskedFloatingPoint(atshost::Plugin& plugin);

}  // namespace atstest
