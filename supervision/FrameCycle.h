// One simulation frame: record the frame, supervise the brake, gate the power, let the cab
// functions advance, write the panel and sound arrays, reset the one-shot sound commands and
// return the handle command. The only place that builds the command and writes the host's arrays.
//
// While the ATS is powered, a speed of the limit plus 2 km/h or more commands the highest service
// notch, unless the driver asks for more: the supervision never weakens the driver's brake.
#pragma once

#include <cstdint>

#include "plugin/HostRecords.h"

namespace ats {

// Panel slots; 6, 7 and everything above 11 are never written.
inline constexpr int kPanelAtsPowered = 0;
inline constexpr int kPanelOverspeed = 1;
inline constexpr int kPanelDarkA = 2;
inline constexpr int kPanelServiceStart = 3;
inline constexpr int kPanelDarkB = 4;
inline constexpr int kPanelDarkC = 5;
inline constexpr int kPanelAtsUnpowered = 8;
inline constexpr int kPanelLowSpeedNotch = 9;
inline constexpr int kPanelSweep = 10;
inline constexpr int kPanelTraction = 11;
inline constexpr int kPanelSlotsUsed = kPanelTraction + 1;  // the host must supply this many

// Sound slots; 2 to 6, 13 to 99 and everything above 114 are never written.
inline constexpr int kSoundFixedLoopA = 0;
inline constexpr int kSoundFixedLoopB = 1;
inline constexpr int kSoundTractionOff = 7;
inline constexpr int kSoundTractionOn = 8;
inline constexpr int kSoundTractionReady = 9;
inline constexpr int kSoundToneAttack = 10;
inline constexpr int kSoundToneLoop = 11;
inline constexpr int kSoundToneRelease = 12;
inline constexpr int kSoundFirstSequence = 100;  // carries position 11; position p goes to p + 89
inline constexpr int kSoundLastSequence = 114;
inline constexpr int kSoundSlotsUsed = kSoundLastSequence + 1;  // the host must supply this many

static_assert(kPanelSlotsUsed <= kHostArraySize && kSoundSlotsUsed <= kHostArraySize);

// panel must hold at least kPanelSlotsUsed elements and sound at least kSoundSlotsUsed; slots
// outside the ones this frame writes keep the host's values.
HandleCommand RunFrame(const VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound);

}  // namespace ats
