/*
 * Forwards the host's calls to the wrapped plug-in while building a record of each, and turns such
 * records into text and compares them. A forwarded call fills current_ through Add, runs the
 * plug-in, stores any result, and ends in Done, which hands the record on. Reload is the
 * exception: it is forwarded without a record and only moves the session on. Comparison works down
 * from lists to calls to fields and stops at the first difference, with an empty string meaning
 * agreement.
 */
#include "host/recording/LoggingPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/text/Counted.h"

namespace atshost {

namespace {

// Panel fills the first half of the record and sound the second. A null pointer leaves its half as
// it was, which is zeros in a record fresh from Add.
void CopyArrays(RecordedArrays& to, const std::int32_t* panel, const std::int32_t* sound) {
    if (panel != nullptr) std::copy_n(panel, ats::kHostArraySize, to.begin());
    if (sound != nullptr) std::copy_n(sound, ats::kHostArraySize, to.begin() + ats::kHostArraySize);
}

// Nine significant digits tell any two floats apart; doubles that differ only further down print
// alike.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The inverse of the layout CopyArrays writes: with 256 slots to an array, slot 8 is panel[8] and
// slot 264 is sound[8].
std::string SlotName(int slot) {
    return slot < ats::kHostArraySize ? "panel[" + std::to_string(slot) + "]"
                                      : "sound[" + std::to_string(slot - ats::kHostArraySize) + "]";
}

// Compares bytes, not values: a NaN equals an identical NaN, while 0.0 and -0.0 differ. Padding
// inside T would count too.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Resets the whole record, so that fields the call does not use stay at their defaults;
// CallDifference compares them whatever the export. The reference is to current_, so the next Add
// overwrites what it refers to.
RecordedCall& LoggingPlugin::Add(int exportIndex) {
    current_ = RecordedCall{};
    RecordedCall& call = current_;
    call.exportIndex = exportIndex;
    call.session = session_;
    return call;
}

void LoggingPlugin::Int(int exportIndex, std::int32_t value) { Add(exportIndex).argument = value; }

// Only here does returned become true, so a record is handed on only after the plug-in came back.
// The sink gets a reference to current_ and must copy what it wants to keep; with a sink set,
// calls_ stays empty.
void LoggingPlugin::Done() {
    current_.returned = true;
    if (sink_) {
        sink_(current_);
    } else {
        calls_.push_back(current_);
    }
}

void LoggingPlugin::Load() {
    Add(ats::kLoad);
    plugin_.Load();
    Done();
}
void LoggingPlugin::Dispose() {
    Add(ats::kDispose);
    plugin_.Dispose();
    Done();
}
std::int32_t LoggingPlugin::GetPluginVersion() {
    Add(ats::kGetPluginVersion);
    const std::int32_t version = plugin_.GetPluginVersion();
    // The result has to be in the record before Done, which passes it on at once.
    current_.version = version;
    Done();
    return version;
}
void LoggingPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    Add(ats::kSetVehicleSpec).spec = spec;
    plugin_.SetVehicleSpec(spec);
    Done();
}
void LoggingPlugin::Initialize(std::int32_t v) {
    Int(ats::kInitialize, v);
    plugin_.Initialize(v);
    Done();
}

// The plug-in writes into the host's arrays in place, so their contents are copied on both sides
// of the call, while the pointers themselves are kept only as numbers and to notice a move.
ats::HandleCommand LoggingPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                         std::int32_t* sound) {
    RecordedCall& call = Add(ats::kElapse);
    call.vehicle = vehicle;
    call.panelAddress = reinterpret_cast<std::uintptr_t>(panel);
    call.soundAddress = reinterpret_cast<std::uintptr_t>(sound);
    // One changed pointer is enough to count as a move. The first Elapse of a session has nothing
    // to compare with and so is never a move.
    call.arraysMoved = haveElapse_ && (panel != lastPanel_ || sound != lastSound_);
    haveElapse_ = true;
    lastPanel_ = panel;
    lastSound_ = sound;
    // Must come before the plug-in runs, or the host's own values would be lost.
    CopyArrays(call.before, panel, sound);
    const ats::HandleCommand command = plugin_.Elapse(vehicle, panel, sound);
    RecordedCall& done = current_;
    done.command = command;
    CopyArrays(done.after, panel, sound);
    Done();
    return command;
}

void LoggingPlugin::SetPower(std::int32_t v) {
    Int(ats::kSetPower, v);
    plugin_.SetPower(v);
    Done();
}
void LoggingPlugin::SetBrake(std::int32_t v) {
    Int(ats::kSetBrake, v);
    plugin_.SetBrake(v);
    Done();
}
void LoggingPlugin::SetReverser(std::int32_t v) {
    Int(ats::kSetReverser, v);
    plugin_.SetReverser(v);
    Done();
}
void LoggingPlugin::KeyDown(std::int32_t v) {
    Int(ats::kKeyDown, v);
    plugin_.KeyDown(v);
    Done();
}
void LoggingPlugin::KeyUp(std::int32_t v) {
    Int(ats::kKeyUp, v);
    plugin_.KeyUp(v);
    Done();
}
void LoggingPlugin::HornBlow(std::int32_t v) {
    Int(ats::kHornBlow, v);
    plugin_.HornBlow(v);
    Done();
}
void LoggingPlugin::DoorOpen() {
    Add(ats::kDoorOpen);
    plugin_.DoorOpen();
    Done();
}
void LoggingPlugin::DoorClose() {
    Add(ats::kDoorClose);
    plugin_.DoorClose();
    Done();
}
void LoggingPlugin::SetSignal(std::int32_t v) {
    Int(ats::kSetSignal, v);
    plugin_.SetSignal(v);
    Done();
}
void LoggingPlugin::SetBeaconData(const ats::BeaconData& beacon) {
    Add(ats::kSetBeaconData).beacon = beacon;
    plugin_.SetBeaconData(beacon);
    Done();
}

// The session number rises only after the plug-in's own Reload has come back. Forgetting the last
// pointers keeps the next Elapse from being taken for a move when the new session uses other
// arrays.
void LoggingPlugin::Reload() {
    plugin_.Reload();
    ++session_;
    haveElapse_ = false;
    lastPanel_ = lastSound_ = nullptr;
}

// The export index picks the name from a table without a check, so it must be a valid one. Exports
// without arguments fall to the default and print empty brackets.
std::string DescribeCall(const RecordedCall& call) {
    const std::string name = ats::kExportNames[call.exportIndex];
    switch (call.exportIndex) {
        case ats::kElapse:
            return name + "(time=" + std::to_string(call.vehicle.time) +
                   ", speed=" + Number(call.vehicle.speed) + ")";
        case ats::kSetVehicleSpec:
            return name + "(" + std::to_string(call.spec.brakeNotches) + ", " +
                   std::to_string(call.spec.powerNotches) + ", " +
                   std::to_string(call.spec.atsNotch) + ", " + std::to_string(call.spec.b67Notch) +
                   ", " + std::to_string(call.spec.cars) + ")";
        case ats::kSetBeaconData:
            return name + "(" + std::to_string(call.beacon.type) + ", " +
                   std::to_string(call.beacon.signal) + ", " + Number(call.beacon.distance) + ", " +
                   std::to_string(call.beacon.optional) + ")";
        case ats::kHornBlow:
        case ats::kInitialize:
        case ats::kKeyDown:
        case ats::kKeyUp:
        case ats::kSetBrake:
        case ats::kSetPower:
        case ats::kSetReverser:
        case ats::kSetSignal:
            return name + "(" + std::to_string(call.argument) + ")";
        default:
            return name + "()";
    }
}

// Checks run from cause to effect: which call it is, its arguments, whether the arrays moved, and
// then what came back. An early mismatch hides the later ones.
std::string CallDifference(const RecordedCall& e, const RecordedCall& g,
                           CallComparison comparison) {
    // Sessions count from 0 but are shown from 1, so session 0 reads "in load 1"; the load is
    // named only when the two differ.
    if (e.exportIndex != g.exportIndex || e.session != g.session) {
        return "expected " + DescribeCall(e) +
               (e.session != g.session ? " in load " + std::to_string(e.session + 1) : "") +
               ", recorded " + DescribeCall(g) +
               (e.session != g.session ? " in load " + std::to_string(g.session + 1) : "");
    }
    // Arguments are compared without regard to the export, so both records must leave unused
    // fields at the same defaults to agree.
    const bool same = SameBits(e.argument, g.argument) && SameBits(e.spec, g.spec) &&
                      SameBits(e.beacon, g.beacon) && SameBits(e.vehicle, g.vehicle);
    // The two descriptions can look identical here, since bits may differ beyond the digits Number
    // prints.
    if (!same)
        return "expected " + DescribeCall(e) + " with other arguments: recorded " + DescribeCall(g);
    if (e.exportIndex == ats::kElapse && e.arraysMoved != g.arraysMoved) {
        return std::string("the arrays ") +
               (e.arraysMoved ? "should have moved" : "should have stayed") + ", but " +
               (g.arraysMoved ? "moved" : "stayed");
    }
    if (comparison == CallComparison::kCallsOnly) return {};
    // The words say what the recorded call did, not what was expected of it.
    if (e.returned != g.returned) return e.returned ? "it never returned" : "it returned";
    if (e.version != g.version) {
        return "returned " + std::to_string(e.version) + " expected, " + std::to_string(g.version) +
               " recorded";
    }
    if (!SameBits(e.command, g.command)) {
        const auto text = [](const ats::HandleCommand& c) {
            return std::to_string(c.brake) + " " + std::to_string(c.power) + " " +
                   std::to_string(c.reverser) + " " + std::to_string(c.constantSpeed);
        };
        return "handles (brake power reverser constant speed) " + text(e.command) + " expected, " +
               text(g.command) + " recorded";
    }
    if (e.exportIndex != ats::kElapse) return {};
    // The arrays before the call are checked first: a difference there already existed when the
    // plug-in was entered, and may explain one after it.
    for (int pass = 0; pass < 2; ++pass) {
        const RecordedArrays& a = pass == 0 ? e.before : e.after;
        const RecordedArrays& b = pass == 0 ? g.before : g.after;
        for (int slot = 0; slot < kRecordedSlots; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            if (a[i] == b[i]) continue;
            return SlotName(slot) + (pass == 0 ? " before it: " : " after it: ") + "expected " +
                   std::to_string(a[i]) + ", recorded " + std::to_string(b[i]);
        }
    }
    return {};
}

// Calls are paired by position, so one call missing in the middle shows up as a mismatch at that
// place, not as a missing call. Numbers start at 1: index 11 is "call 12".
std::string FirstDifference(const std::vector<RecordedCall>& expected,
                            const std::vector<RecordedCall>& got, CallComparison comparison) {
    const std::size_t n = std::min(expected.size(), got.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string d = CallDifference(expected[i], got[i], comparison);
        if (!d.empty())
            return "call " + std::to_string(i + 1) + ", " + DescribeCall(expected[i]) + ": " + d;
    }
    // From here on the shared part agrees, and only the lengths can differ. With 5 expected and 3
    // recorded, n is 3 and expected[3], the fourth call, is the first missing; the longer list
    // always has an element n.
    if (expected.size() == got.size()) return {};
    if (expected.size() > got.size()) {
        return Counted(expected.size(), "call", "calls") + " expected, " +
               std::to_string(got.size()) + " recorded: the first missing is " +
               DescribeCall(expected[n]);
    }
    return Counted(expected.size(), "call", "calls") + " expected, " + std::to_string(got.size()) +
           " recorded: the first extra is " + DescribeCall(got[n]);
}

}  // namespace atshost
