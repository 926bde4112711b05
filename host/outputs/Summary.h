// The summary a person reads after a run: the frames and time played, the expectations held and
// failed with the first failures, what the host did besides passing answers on, and per sound
// slot the frames on which it held each command.
#pragma once

#include <string>

#include "host/run/Run.h"
#include "host/scenario/Scenario.h"

namespace atshost {

// The summary a person reads after a run.
std::string Summarize(const Scenario& scenario, const RunReport& report);

}  // namespace atshost
