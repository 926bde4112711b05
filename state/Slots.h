// The slots of the host's panel and sound arrays that the plug-in writes, and what each carries.
// A leaf header: the frame cycle writes these slots, and the state keeps images laid out like
// them.
#pragma once

#include <bit>
#include <cstdint>

#include "abi/HostRecords.h"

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
inline constexpr int kSoundSequenceCount = kSoundLastSequence - kSoundFirstSequence + 1;
inline constexpr int kSoundSlotsUsed = kSoundLastSequence + 1;  // the host must supply this many

// A panel lamp's values; flags cross to the host as these integers.
inline constexpr std::int32_t kDark = 0;  // also the value of a slot that is written but never lit
inline constexpr std::int32_t kLit = 1;
constexpr std::int32_t Flag(bool on) { return on ? kLit : kDark; }

// Sets a slot that only ever holds kDark or kLit, and so 0 in every byte but its lowest, by that
// byte alone: one byte store, where the whole value would first be widened from the flag.
inline void SetFlagSlot(std::int32_t& slot, bool on) {
    static_assert(std::endian::native == std::endian::little, "the lowest byte comes first");
    static_assert(kDark == 0 && kLit > 0 && kLit <= 0xFF, "both values fit in that byte");
    const unsigned char lowest = on ? kLit : kDark;
    __builtin_memcpy(&slot, &lowest, sizeof lowest);
}

static_assert(kPanelSlotsUsed <= kHostArraySize && kSoundSlotsUsed <= kHostArraySize);

}  // namespace ats
