/*
 * Describes the host calls other than Elapse in one table, a row each, with a function that
 * unpacks the arguments and makes the call on a Plugin. Version alone hands back a value; the
 * other rows return an empty Answer. The rows stand in the order of the call numbers, and checks
 * at compile time hold the table to that order and to the plug-in's exports. RowOfExport goes the
 * other way, from an export to its row, and KeyName turns a key code into its name.
 */
#include "host/calls/Calls.h"

#include <bit>

namespace atshost {

namespace {

using Answer = std::optional<std::int32_t>;

// Indexed by key code, so the order is the numbering: code 0 is S, 2 is A2 and 15 is L.
constexpr const char* kKeyNames[kKeyNameCount] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                                  "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};

}  // namespace

constexpr CallRow kCalls[kCallCount] = {
    {Call::Load, "load", "load", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.Load();
         return {};
     },
     ats::kLoad},
    {Call::Dispose, "dispose", "dispose", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.Dispose();
         return {};
     },
     ats::kDispose},
    {Call::Reload, "reload", "reload", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer {
         // This row gives no export index, and neither does jump; the check below would fail if
         // the index they fall back to were that of an export.
         p.Reload();
         return {};
     }},
    {Call::Version, "version", "version", 0, CallGroup::Other,
     [](Plugin& p, const CallArguments&) -> Answer { return p.GetPluginVersion(); },
     ats::kGetPluginVersion},
    {Call::Vehicle, "vehicle", "vehicle", kVehicleSpecFields, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         // One row makes two plug-in calls: the train brake is set first, then the vehicle spec
         // from the first five arguments.
         p.SetTrainBrake({static_cast<BrakeSystem>(a[kVehicleBrakeSystem]), a[kVehicleBrakeDelay]});
         p.SetVehicleSpec({a[0], a[1], a[2], a[3], a[4]});
         return {};
     },
     ats::kSetVehicleSpec},
    {Call::Start, "start", "start", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.Initialize(a[0]);
         return {};
     },
     ats::kInitialize},
    {Call::Jump, "jump", "jump", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.Jump(a[0]);
         return {};
     }},
    {Call::Power, "power", "power", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetPower(a[0]);
         return {};
     },
     ats::kSetPower},
    {Call::Brake, "brake", "brake", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetBrake(a[0]);
         return {};
     },
     ats::kSetBrake},
    {Call::Reverser, "reverser", "reverser", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetReverser(a[0]);
         return {};
     },
     ats::kSetReverser},
    {Call::KeyDown, "key down", "key down", 1, CallGroup::Key,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.KeyDown(a[0]);
         return {};
     },
     ats::kKeyDown},
    {Call::KeyUp, "key up", "key up", 1, CallGroup::Key,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.KeyUp(a[0]);
         return {};
     },
     ats::kKeyUp},
    {Call::DoorOpen, "door open", "doors open", 0, CallGroup::Door,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.DoorOpen();
         return {};
     },
     ats::kDoorOpen},
    {Call::DoorClose, "door close", "doors closed", 0, CallGroup::Door,
     [](Plugin& p, const CallArguments&) -> Answer {
         p.DoorClose();
         return {};
     },
     ats::kDoorClose},
    {Call::Horn, "horn", "horn", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.HornBlow(a[0]);
         return {};
     },
     ats::kHornBlow},
    {Call::Signal, "signal", "signal", 1, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         p.SetSignal(a[0]);
         return {};
     },
     ats::kSetSignal},
    {Call::Beacon, "beacon", "beacon", 4, CallGroup::Other,
     [](Plugin& p, const CallArguments& a) -> Answer {
         // The third argument holds the bits of a float, not a number to convert: 1.0 arrives as
         // 1065353216 (0x3F800000). The row's mask, 1u << 2, marks that argument.
         p.SetBeaconData({a[0], a[1], std::bit_cast<float>(a[2]), a[3]});
         return {};
     },
     ats::kSetBeaconData, 1u << 2},
};

// Each row stands where its call's number says.
static_assert([] {
    for (int i = 0; i < kCallCount; ++i) {
        if (static_cast<int>(kCalls[i].call) != i) return false;
    }
    return true;
}());

// Each export but Elapse is made by exactly one row, and an argument written as a float is one.
static_assert([] {
    for (int e = 0; e < ats::kExportCount; ++e) {
        int rows = 0;
        for (const CallRow& row : kCalls) rows += row.exportIndex == e;
        if (rows != (e == ats::kElapse ? 0 : 1)) return false;
    }
    for (const CallRow& row : kCalls) {
        // A mask bit at or past the argument count survives the shift: beacon's 4 >> 4 is 0, but
        // with two arguments 4 >> 2 would leave 1 and stop the build.
        if ((row.floats >> row.argumentCount) != 0) return false;
    }
    return true;
}());

// Null for ats::kElapse. The check above leaves at most one row for an export, so the first match
// is the one. Pass only export numbers: the index that reload and jump fall back to would find the
// reload row.
const CallRow* RowOfExport(int exportIndex) {
    for (const CallRow& row : kCalls) {
        if (row.exportIndex == exportIndex) return &row;
    }
    return nullptr;
}

// Null for a code outside the table, negative ones included, so test the result before printing
// it.
const char* KeyName(std::int32_t code) {
    return code >= 0 && code < kKeyNameCount ? kKeyNames[code] : nullptr;
}

}  // namespace atshost
