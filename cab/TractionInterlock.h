// The traction interlock: key 9 toggles the traction switch; switching on arms a 4200 ms delay,
// and the first frame at or past its end that finds the doors closed enables traction. Switching
// off withdraws traction at once. The frame cycle gates the power notch on tractionEnabled.
//
// The deadline is the time of the most recent frame plus 4200 ms. A sum past the top of the 32-bit
// clock stays at its largest time, 2147483647 ms, instead of wrapping to a negative time that every
// frame would already have reached. Such a delay is cut short: it ends at the first frame at
// 2147483647, so after a frame at 2147483646 a press enables traction on a frame at 2147483647,
// 1 ms later. It never ends on a frame at an earlier time.
#pragma once

namespace ats {

// Press of key 9: switch the traction switch over, with its sounds.
void ToggleTraction();

// Once per frame: complete an armed interlock whose delay is over while the doors are closed.
void StepTraction();

}  // namespace ats
