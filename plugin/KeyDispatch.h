// Hands each ATS key code to the operation of the cab function that owns it. The dispatch selects
// by code alone and keeps no record of which keys are down, so a release without a press, or two
// presses in a row, each run their operation.
#pragma once

#include <cstdint>

namespace ats {

void PressKey(std::int32_t keyCode);
void ReleaseKey(std::int32_t keyCode);

}  // namespace ats
