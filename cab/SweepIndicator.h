// The sweep indicator on panel slot 10: while switched on (key 7) the value ramps from 0 to about
// 400 and back by 12, 18 or 25 a frame (key 8 selects), turning on the first step that reaches 400
// or more, or 0 or less. Nothing clamps it, so it always lies between -24 and 424. It counts
// frames, not time: its speed follows the host's frame rate.
#pragma once

namespace ats {

// Press of key 7: switch the sweep on or off; value, direction and rate stay.
void ToggleSweep();

// Press of key 8: select the next rate, 1 to 2 to 3 to 1, on or off.
void CycleSweepRate();

// Once per frame: while on, take one step and turn at a limit.
void StepSweep();

}  // namespace ats
