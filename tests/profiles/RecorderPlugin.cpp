// A BVE 4 ATS plug-in that records what its host sends it, for seeing how each host calls a
// plug-in. Every frame shows the record in panel slots (see Slot). Two keys make it misbehave on
// purpose: kKeyBadBrake returns a brake no vehicle has, kKeyBadSound writes a value that is no
// sound command. Built with RECORDER_VERSION it answers GetPluginVersion with that instead.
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
    kSlotCount,
};

constexpr int kPlayOnceSlot = 0;  // the recorder plays this sound once on every frame
constexpr std::int32_t kKeyBadBrake = 100;
constexpr std::int32_t kKeyBadSound = 101;
constexpr int kBadSoundSlot = 1;
constexpr std::int32_t kNotASoundCommand = 7;
constexpr std::int32_t kNoVehiclesBrake = 1000;

std::int32_t record[kSlotCount] = {};
const std::int32_t* lastPanel = nullptr;
bool badBrake = false;
bool badSound = false;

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
    return {badBrake ? kNoVehiclesBrake : record[kBrakeArgument], record[kPowerArgument],
            record[kReverserArgument], 0};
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
    if (key == kKeyBadBrake) badBrake = true;
    if (key == kKeyBadSound) badSound = true;
}
EXPORT void __stdcall KeyUp(std::int32_t) {}
EXPORT void __stdcall HornBlow(std::int32_t horn) {
    record[kHornArgument] = horn;
    ++record[kHornCalls];
}
EXPORT void __stdcall DoorOpen() {}
EXPORT void __stdcall DoorClose() {}
EXPORT void __stdcall SetSignal(std::int32_t) {}
EXPORT void __stdcall SetBeaconData(ats::BeaconData) {}

extern "C" int __stdcall DllEntry(void*, unsigned long, void*) { return 1; }
