// The three-phase tone on key 10: the press plays the attack once, the sustain loop starts 421 ms
// after the most recent frame before the press, the attack is stopped 100 ms after that, and the
// release stops both and plays the release sound once.
//
// Both deadlines are sums that stay at the clock's largest time, 2147483647 ms, instead of wrapping
// to a negative time that every frame would already have reached. Near the top of the clock the
// loop start and the attack stop are therefore cut short to the first frame at 2147483647, and
// never come on a frame at an earlier time. The attack stop still never comes before the loop:
// a press after a frame at 2147483647 sends the attack's stop and the loop on the same frame, so
// the attack itself is never sent.
#pragma once

namespace ats {

// Press of key 10: start the tone when it is idle.
void PressTone();

// Release of key 10: end the tone when it sounds.
void ReleaseTone();

// Once per frame: start the loop when its time has come, then stop the attack when its time has.
void StepTone();

}  // namespace ats
