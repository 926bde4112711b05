#include "host/calls/Calls.h"

namespace atshost {

namespace {

using Answer = std::optional<std::int32_t>;

constexpr const char* kKeyNames[kKeyNameCount] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                                  "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};

}  // namespace

constexpr CallRow kCalls[kCallCount] = {
    {Call::Load, "load", "load", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.Load();
         return {};
     }},
    {Call::Dispose, "dispose", "dispose", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.Dispose();
         return {};
     }},
    {Call::Reload, "reload", "reload", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.Reload();
         return {};
     }},
    {Call::Version, "version", "version", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer { return p.GetPluginVersion(); }},
    {Call::Vehicle, "vehicle", "vehicle", kVehicleSpecFields, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetTrainBrake({static_cast<BrakeSystem>(a[kVehicleBrakeSystem]), a[kVehicleBrakeDelay]});
         p.SetVehicleSpec({a[0], a[1], a[2], a[3], a[4]});
         return {};
     }},
    {Call::Start, "start", "start", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.Initialize(a[0]);
         return {};
     }},
    {Call::Jump, "jump", "jump", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.Jump(a[0]);
         return {};
     }},
    {Call::Power, "power", "power", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetPower(a[0]);
         return {};
     }},
    {Call::Brake, "brake", "brake", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetBrake(a[0]);
         return {};
     }},
    {Call::Reverser, "reverser", "reverser", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetReverser(a[0]);
         return {};
     }},
    {Call::KeyDown, "key down", "key down", 1, CallGroup::Key,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.KeyDown(a[0]);
         return {};
     }},
    {Call::KeyUp, "key up", "key up", 1, CallGroup::Key,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.KeyUp(a[0]);
         return {};
     }},
    {Call::DoorOpen, "door open", "doors open", 0, CallGroup::Door,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.DoorOpen();
         return {};
     }},
    {Call::DoorClose, "door close", "doors closed", 0, CallGroup::Door,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.DoorClose();
         return {};
     }},
    {Call::Horn, "horn", "horn", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.HornBlow(a[0]);
         return {};
     }},
    {Call::Signal, "signal", "signal", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetSignal(a[0]);
         return {};
     }},
    {Call::Beacon, "beacon", "beacon", 4, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetBeaconData({a[0], a[1], static_cast<float>(a[2]), a[3]});
         return {};
     }},
};

// Each row stands where its call's number says.
static_assert([] {
    for (int i = 0; i < kCallCount; ++i) {
        if (static_cast<int>(kCalls[i].call) != i) return false;
    }
    return true;
}());

const char* KeyName(std::int32_t code) {
    return code >= 0 && code < kKeyNameCount ? kKeyNames[code] : nullptr;
}

}  // namespace atshost
