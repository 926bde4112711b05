// The traction interlock: key 9 toggles the traction switch; switching on arms a 4200 ms delay,
// and the first frame at or past its end that finds the doors closed enables traction. Switching
// off withdraws traction at once. The frame cycle gates the power notch on tractionEnabled.
//
// The deadline is the time of the most recent frame plus 4200 ms. Near the top of the 32-bit clock
// the sum saturates at the largest time instead of wrapping to a negative one that every later
// frame would already have reached, so the delay cannot end at the very next frame.
#pragma once

namespace ats {

// Press of key 9: switch the traction switch over, with its sounds.
void ToggleTraction();

// Once per frame: complete an armed interlock whose delay is over while the doors are closed.
void StepTraction();

}  // namespace ats
