// Hands each ATS key code to the operation of the cab function that owns it. The dispatch selects
// by code alone and keeps no record of which keys are down, so a release without a press, or two
// presses in a row, each run their operation.
#pragma once

#include <cstdint>

namespace ats {

// The key codes the plug-in acts on; every other code, negative ones included, is ignored.
inline constexpr std::int32_t kKeySequenceNext = 0;
inline constexpr std::int32_t kKeySequenceBack = 1;
inline constexpr std::int32_t kKeySequencePrevious = 2;
inline constexpr std::int32_t kKeySweepSwitch = 7;
inline constexpr std::int32_t kKeySweepRate = 8;
inline constexpr std::int32_t kKeyTractionSwitch = 9;
inline constexpr std::int32_t kKeyTone = 10;
inline constexpr std::int32_t kKeyCodeCount = 11;  // codes 0 to 10 have a row in the key table

// Run the press or release operation of keyCode, or nothing for a code without one.
void PressKey(std::int32_t keyCode);
void ReleaseKey(std::int32_t keyCode);

}  // namespace ats
