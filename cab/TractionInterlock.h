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

#include <cstdint>

#include "abi/HostRecords.h"
#include "state/Deadlines.h"
#include "state/PluginState.h"

namespace ats {

// From the most recent frame before the switch is turned on to the earliest enable, ms.
inline constexpr std::int32_t kTractionDelay = 4200;

// The power notch the train obeys: the driver's while traction is enabled, else off. Worked out
// whenever either changes; a frame takes it before its traction step, so traction reaches the
// train one frame after it enables.
constexpr std::int32_t TractionPower(bool tractionEnabled, std::int32_t driverPower) {
    return tractionEnabled ? driverPower : kPowerOff;
}

// The last frame time up to which StepTraction has nothing to do: it completes the interlock from
// the deadline on while it is armed and the doors are closed.
constexpr std::int32_t TractionQuietUntil(std::int32_t tractionArmed, std::int32_t tractionDeadline,
                                          bool doorsClosed) {
    return tractionArmed == 1 && doorsClosed ? QuietBefore(tractionDeadline) : kQuietForever;
}

// Whether traction is enabled: held as the traction lamp's panel value, which shows it.
constexpr bool TractionEnabled(const PluginState& s) { return s.panelTraction == kLit; }

static_assert(PluginState{}.belowOverspeed.command.power ==
                  TractionPower(TractionEnabled(PluginState{}), PluginState{}.driverPower) &&
              PluginState{}.atOverspeed.command.power ==
                  TractionPower(TractionEnabled(PluginState{}), PluginState{}.driverPower));

// Sets tractionQuietUntil from the fields it follows.
constexpr void DeriveTractionQuiet(PluginState& s) {
    s.tractionQuietUntil = TractionQuietUntil(s.tractionArmed, s.tractionDeadline, s.doorsClosed);
}

static_assert(KeepsLoadValues(DeriveTractionQuiet));

// For a call that changes what tractionQuietUntil follows: works it out again, and has the next
// frame work out the deadlines' quiet frames. Out of line, entered as the caller's last call, so
// that its callers share one copy.
void TractionQuietChanged();

// Press of key 9: switch the traction switch over, with its sounds.
void ToggleTraction();

// Once per frame (none among the deadlines' quiet ones has anything to do): complete an armed
// interlock whose delay is over while the doors are closed.
void StepTraction();

}  // namespace ats
