// A statement written as the line of a scenario that reads back as the same statement, bit for
// bit: what `atshost import` writes a recording as. Floats and doubles are written as the
// shortest decimal that reads back to their bits, or as their bit pattern where they are not
// finite; a frame names every field of the vehicle state.
#pragma once

#include <string>

#include "host/scenario/Scenario.h"

namespace atshost {

// The line, without its line break. A recording's whole comparison (Expected::Recorded) has no
// words: it is left out of an expect line.
std::string StatementText(const Statement& s);

// One expectation as an expect (or preset) statement writes it: "panel[3]=1", "version=0x20000".
std::string ExpectationText(const Expectation& e);

}  // namespace atshost
