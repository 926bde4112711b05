// A BVE 4 ATS plug-in that records what its host sends it, for seeing how each host calls a
// plug-in. Every frame shows the record in panel slots (see Slot). Keys make it misbehave on
// purpose: kKeyBadBrake returns a brake no vehicle has, kKeyBadSound writes a value that is no
// sound command, kKeyBadReverser, kKeyBadPower and kKeyBadConstantSpeed return a reverser, a
// power and a constant-speed command out of any range. Built with RECORDER_VERSION it answers
// GetPluginVersion with that instead; built with RECORDER_NO_KEYUP it has no KeyUp export.
#include <cstdint>

#include "abi/HostRecords.h"

#define EXPORT extern "C" __declspec(dllexport)

#ifndef RECORDER_VERSION
#define RECORDER_VERSION 0x20000
#endif

namespace {

enum Slot {
    kInitializeArgument,
    kInitializeCalls,
    kHornArgument,
    kHornCalls,
    kSetPowerCalls,
    kSetBrakeCalls,
    kSetReverserCalls,
    kPowerArgument,
    kBrakeArgument,
    kReverserArgument,
    kDisposeCalls,
    kVersionCalls,
    kElapseCalls,
    kLoadCalls,
    kElapseTime,
    kArraysMoved,  // Elapse calls whose arrays were not where the previous call's were
    kSoundFound,   // what sound[kPlayOnceSlot] held when Elapse was called
    kSignalCalls,
    kSignalArgument,
    kBeaconCalls,
    kBeaconType,
    kBeaconSignal,
    kBeaconDistance,
    kBeaconOptional,
    kDoorOpenCalls,
    kDoorCloseCalls,
    kKeyCalls,  // KeyDown and KeyUp calls
    kSlotCount,
};

constexpr int kPlayOnceSlot = 0;  // the recorder plays this sound once on every frame
constexpr std::int32_t kKeyBadBrake = 100;
constexpr std::int32_t kKeyBadSound = 101;
constexpr std::int32_t kKeyBadReverser = 102;
constexpr std::int32_t kKeyBadPower = 103;
constexpr std::int32_t kKeyBadConstantSpeed = 104;
constexpr std::int32_t kNoReverser = 2;
constexpr std::int32_t kNoVehiclesPower = 9;
constexpr std::int32_t kNoConstantSpeedCommand = 7;
constexpr int kBadSoundSlot = 1;
constexpr std::int32_t kNotASoundCommand = 7;
constexpr std::int32_t kNoVehiclesBrake = 1000;

std::int32_t record[kSlotCount] = {};
const std::int32_t* lastPanel = nullptr;
bool badBrake = false;
bool badSound = false;
bool badReverser = false;
bool badPower = false;
bool badConstantSpeed = false;

}  // namespace

EXPORT void __stdcall Load() { ++record[kLoadCalls]; }
EXPORT void __stdcall Dispose() { ++record[kDisposeCalls]; }
EXPORT std::int32_t __stdcall GetPluginVersion() {
    ++record[kVersionCalls];
    return RECORDER_VERSION;
}
EXPORT void __stdcall SetVehicleSpec(ats::VehicleSpec) {}
EXPORT void __stdcall Initialize(std::int32_t position) {
    record[kInitializeArgument] = position;
    ++record[kInitializeCalls];
}

EXPORT ats::HandleCommand __stdcall Elapse(ats::VehicleState vehicle, std::int32_t* panel,
                                           std::int32_t* sound) {
    ++record[kElapseCalls];
    record[kElapseTime] = vehicle.time;
    if (lastPanel != nullptr && panel != lastPanel) ++record[kArraysMoved];
    lastPanel = panel;
    record[kSoundFound] = sound[kPlayOnceSlot];
    for (int i = 0; i < kSlotCount; ++i) panel[i] = record[i];
    sound[kPlayOnceSlot] = ats::kSoundPlayOnce;
    if (badSound) sound[kBadSoundSlot] = kNotASoundCommand;
    return {badBrake ? kNoVehiclesBrake : record[kBrakeArgument],
            badPower ? kNoVehiclesPower : record[kPowerArgument],
            badReverser ? kNoReverser : record[kReverserArgument],
            badConstantSpeed ? kNoConstantSpeedCommand : ats::kConstantSpeedContinue};
}

EXPORT void __stdcall SetPower(std::int32_t notch) {
    record[kPowerArgument] = notch;
    ++record[kSetPowerCalls];
}
EXPORT void __stdcall SetBrake(std::int32_t notch) {
    record[kBrakeArgument] = notch;
    ++record[kSetBrakeCalls];
}
EXPORT void __stdcall SetReverser(std::int32_t position) {
    record[kReverserArgument] = position;
    ++record[kSetReverserCalls];
}
EXPORT void __stdcall KeyDown(std::int32_t key) {
    ++record[kKeyCalls];
    if (key == kKeyBadBrake) badBrake = true;
    if (key == kKeyBadSound) badSound = true;
    if (key == kKeyBadReverser) badReverser = true;
    if (key == kKeyBadPower) badPower = true;
    if (key == kKeyBadConstantSpeed) badConstantSpeed = true;
}
#ifndef RECORDER_NO_KEYUP
EXPORT void __stdcall KeyUp(std::int32_t) { ++record[kKeyCalls]; }
#endif
EXPORT void __stdcall HornBlow(std::int32_t horn) {
    record[kHornArgument] = horn;
    ++record[kHornCalls];
}
EXPORT void __stdcall DoorOpen() { ++record[kDoorOpenCalls]; }
EXPORT void __stdcall DoorClose() { ++record[kDoorCloseCalls]; }
EXPORT void __stdcall SetSignal(std::int32_t signal) {
    record[kSignalArgument] = signal;
    ++record[kSignalCalls];
}
EXPORT void __stdcall SetBeaconData(ats::BeaconData beacon) {
    record[kBeaconType] = beacon.type;
    record[kBeaconSignal] = beacon.signal;
    record[kBeaconDistance] = static_cast<std::int32_t>(beacon.distance);
    record[kBeaconOptional] = beacon.optional;
    ++record[kBeaconCalls];
}

extern "C" int __stdcall DllEntry(void*, unsigned long, void*) { return 1; }
