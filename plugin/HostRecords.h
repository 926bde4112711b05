// The records and value codes that cross the boundary between the simulator and the plug-in.
// Every integer is 32-bit two's complement, every float a 32-bit IEEE value, and no record has
// gaps: the asserts pin each layout so that a compiler or a change cannot silently move a field
// the host reads by position.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ats {

// The vehicle's data, passed by value to SetVehicleSpec. Only the number of service brake notches
// is used; the other four integers are the host's and are ignored.
struct VehicleSpec {
    std::int32_t brakeNotches;
    std::int32_t other[4];
};
static_assert(sizeof(VehicleSpec) == 20);
static_assert(offsetof(VehicleSpec, brakeNotches) == 0);
static_assert(offsetof(VehicleSpec, other) == 4);

// The train on one frame, passed by value to Elapse. Only speed and time are read.
struct VehicleState {
    std::int32_t ignoredHead[2];
    float speed;        // km/h
    std::int32_t time;  // ms of the simulation clock
    std::int32_t ignoredTail[6];
};
static_assert(sizeof(VehicleState) == 40);
static_assert(offsetof(VehicleState, ignoredHead) == 0);
static_assert(offsetof(VehicleState, speed) == 8);
static_assert(offsetof(VehicleState, time) == 12);
static_assert(offsetof(VehicleState, ignoredTail) == 16);

// The handle positions the train must obey from this frame on, returned by Elapse.
struct HandleCommand {
    std::int32_t brake;
    std::int32_t power;
    std::int32_t reverser;
    std::int32_t reserved;  // always 0
};
static_assert(sizeof(HandleCommand) == 16);
static_assert(offsetof(HandleCommand, brake) == 0);
static_assert(offsetof(HandleCommand, power) == 4);
static_assert(offsetof(HandleCommand, reverser) == 8);
static_assert(offsetof(HandleCommand, reserved) == 12);

// Passed by value to SetBeaconData and ignored whole.
struct BeaconData {
    std::int32_t fields[4];
};
static_assert(sizeof(BeaconData) == 16);
static_assert(offsetof(BeaconData, fields) == 0);

// The version of the host interface these records and codes follow.
inline constexpr std::int32_t kInterfaceVersion = 0x20000;

// The host needs at least this many elements in the arrays Elapse receives.
inline constexpr int kPanelSlotsUsed = 12;
inline constexpr int kSoundSlotsUsed = 115;

// Sound commands, the values written to the sound array.
inline constexpr std::int32_t kSoundStop = -10000;
inline constexpr std::int32_t kSoundLoop = 0;
inline constexpr std::int32_t kSoundPlayOnce = 1;
inline constexpr std::int32_t kSoundContinue = 2;

// Initial handle positions, the argument of Initialize; any other value acts as service brake.
inline constexpr std::int32_t kStartServiceBrake = 0;
inline constexpr std::int32_t kStartEmergencyBrake = 1;
inline constexpr std::int32_t kStartHandlesRemoved = 2;

// Power notch 0 is no power; the others are the host's numbers and pass through unchanged.
inline constexpr std::int32_t kPowerOff = 0;

// The ATS key codes the plug-in acts on; every other code is ignored.
inline constexpr std::int32_t kKeySequenceNext = 0;
inline constexpr std::int32_t kKeySequenceBack = 1;
inline constexpr std::int32_t kKeySequencePrevious = 2;
inline constexpr std::int32_t kKeySweepSwitch = 7;
inline constexpr std::int32_t kKeySweepRate = 8;
inline constexpr std::int32_t kKeyTractionSwitch = 9;
inline constexpr std::int32_t kKeyTone = 10;
inline constexpr std::int32_t kKeyCodeCount = 11;  // codes 0 to 10 have a row in the key table

}  // namespace ats
