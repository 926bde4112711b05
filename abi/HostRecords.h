// The simulator's side of the plug-in interface: the records and value codes that cross the
// boundary, the interface version, the size of the host's arrays and the sixteen exports. Nothing
// here is this plug-in's own choice.
//
// Every integer is 32-bit two's complement and every float a 32-bit IEEE value. The records have
// no gaps and 4-byte alignment, as the 32-bit host lays them out in an argument area: the asserts
// pin each layout so that a compiler or a change cannot silently move a field the host reads by
// position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/ExportList.h"

namespace ats {

// VehicleState starts with a double; without the packing it would take 8-byte alignment and gain
// padding wherever it follows a 4-byte field, and i686 could pass it differently by value.
#pragma pack(push, 4)

// The vehicle's data, passed by value to SetVehicleSpec.
struct VehicleSpec {
    std::int32_t brakeNotches;  // service notches; the highest service notch is this number
    std::int32_t powerNotches;
    std::int32_t atsNotch;
    std::int32_t b67Notch;
    std::int32_t cars;
};

// The train on one frame, passed by value to Elapse.
struct VehicleState {
    double location;              // m
    float speed;                  // km/h
    std::int32_t time;            // ms of the simulation clock
    float brakeCylinderPressure;  // the five pressures in the host's unit
    float mainReservoirPressure;
    float equalizingReservoirPressure;
    float brakePipePressure;
    float straightAirPipePressure;
    float current;  // A
};

// The handle positions the train must obey from this frame on, returned by Elapse.
struct HandleCommand {
    std::int32_t brake;
    std::int32_t power;
    std::int32_t reverser;
    std::int32_t constantSpeed;  // one of the constant-speed codes below
    friend bool operator==(const HandleCommand&, const HandleCommand&) = default;
};

// Passed by value to SetBeaconData when the train passes a beacon.
struct BeaconData {
    std::int32_t type;
    std::int32_t signal;  // the aspect of the signal the beacon belongs to
    float distance;       // m to that signal
    std::int32_t optional;
};

#pragma pack(pop)

static_assert(sizeof(VehicleSpec) == 20 && alignof(VehicleSpec) == 4);
static_assert(offsetof(VehicleSpec, brakeNotches) == 0);
static_assert(offsetof(VehicleSpec, powerNotches) == 4);
static_assert(offsetof(VehicleSpec, atsNotch) == 8);
static_assert(offsetof(VehicleSpec, b67Notch) == 12);
static_assert(offsetof(VehicleSpec, cars) == 16);

static_assert(sizeof(VehicleState) == 40 && alignof(VehicleState) == 4);
static_assert(offsetof(VehicleState, location) == 0);
static_assert(offsetof(VehicleState, speed) == 8);
static_assert(offsetof(VehicleState, time) == 12);
static_assert(offsetof(VehicleState, brakeCylinderPressure) == 16);
static_assert(offsetof(VehicleState, mainReservoirPressure) == 20);
static_assert(offsetof(VehicleState, equalizingReservoirPressure) == 24);
static_assert(offsetof(VehicleState, brakePipePressure) == 28);
static_assert(offsetof(VehicleState, straightAirPipePressure) == 32);
static_assert(offsetof(VehicleState, current) == 36);

static_assert(sizeof(HandleCommand) == 16 && alignof(HandleCommand) == 4);
static_assert(offsetof(HandleCommand, brake) == 0);
static_assert(offsetof(HandleCommand, power) == 4);
static_assert(offsetof(HandleCommand, reverser) == 8);
static_assert(offsetof(HandleCommand, constantSpeed) == 12);

static_assert(sizeof(BeaconData) == 16 && alignof(BeaconData) == 4);
static_assert(offsetof(BeaconData, type) == 0);
static_assert(offsetof(BeaconData, signal) == 4);
static_assert(offsetof(BeaconData, distance) == 8);
static_assert(offsetof(BeaconData, optional) == 12);

// The version of the host interface these records and codes follow.
inline constexpr std::int32_t kInterfaceVersion = 0x20000;

// The host's panel and sound arrays each hold this many elements.
inline constexpr int kHostArraySize = 256;

// Sound commands, the values of the sound array.
inline constexpr std::int32_t kSoundStop = -10000;
inline constexpr std::int32_t kSoundLoop = 0;
inline constexpr std::int32_t kSoundPlayOnce = 1;
inline constexpr std::int32_t kSoundContinue = 2;  // leave the sound as it is

// Initial handle positions, the argument of Initialize.
inline constexpr std::int32_t kStartServiceBrake = 0;
inline constexpr std::int32_t kStartEmergencyBrake = 1;
inline constexpr std::int32_t kStartHandlesRemoved = 2;

// Horns, the argument of HornBlow.
inline constexpr std::int32_t kHornPrimary = 0;
inline constexpr std::int32_t kHornSecondary = 1;
inline constexpr std::int32_t kHornMusic = 2;

// Constant-speed codes, HandleCommand's fourth field.
inline constexpr std::int32_t kConstantSpeedContinue = 0;
inline constexpr std::int32_t kConstantSpeedEnable = 1;
inline constexpr std::int32_t kConstantSpeedDisable = 2;

// Power notch 0 is no power; the others are the host's numbers.
inline constexpr std::int32_t kPowerOff = 0;

// In the 32-bit convention every argument takes whole 4-byte stack slots, records by value their
// full size, and the callee removes them all; Elapse also removes its hidden result address.
inline constexpr std::uint32_t kStackSlotBytes = 4;

// The sixteen exports (abi/ExportList.h) in the order of the export table (alphabetical), found
// by these plain names, and the stack bytes each removes.
// The formatter cannot see that the list's expansion ends in a comma.
// clang-format off
enum ExportIndex {
#define ATS_EXPORT_INDEX(name, result, parameters, stackBytes) k##name,
    ATS_EXPORTS(ATS_EXPORT_INDEX)
#undef ATS_EXPORT_INDEX
    kExportCount,
};
// clang-format on

inline constexpr const char* kExportNames[kExportCount] = {
#define ATS_EXPORT_NAME(name, result, parameters, stackBytes) #name,
    ATS_EXPORTS(ATS_EXPORT_NAME)
#undef ATS_EXPORT_NAME
};

inline constexpr std::uint32_t kExportArgBytes[kExportCount] = {
#define ATS_EXPORT_STACK_BYTES(name, result, parameters, stackBytes) stackBytes,
    ATS_EXPORTS(ATS_EXPORT_STACK_BYTES)
#undef ATS_EXPORT_STACK_BYTES
};
static_assert(kExportArgBytes[kElapse] == 52);

}  // namespace ats
