// The three-phase tone on key 10: the press plays the attack once, the sustain loop starts 421 ms
// after the most recent frame before the press, the attack is stopped 100 ms after that, and the
// release stops both and plays the release sound once.
//
// Near the top of the 32-bit clock the deadline sums saturate at the largest time instead of
// wrapping to a negative one that every frame would already have reached, so neither the loop
// start nor the attack stop comes at once.
#pragma once

namespace ats {

// Press of key 10: start the tone when it is idle.
void PressTone();

// Release of key 10: end the tone when it sounds.
void ReleaseTone();

// Once per frame: start the loop when its time has come, then stop the attack when its time has.
void StepTone();

}  // namespace ats
