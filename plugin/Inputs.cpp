#include "plugin/Inputs.h"

#include "cab/LowSpeedLamp.h"
#include "cab/TractionInterlock.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "supervision/BrakeSupervision.h"

namespace ats {

namespace {

// The supervised brakes, after a change to the notches they follow. Out of line, entered as the
// callers' last call, so that they share one copy.
[[gnu::noinline]] void SupervisedBrakesChanged() { DeriveSupervisedBrakes(pluginState); }

// What follows the start of a run, after StartRun has set its fields. Out of line, so that its
// three positions share one copy.
[[gnu::noinline]] void RunStarted() {
    pluginState.overspeedFrom = OverspeedFrom(kSupervisedSpeedLimit, pluginState.atsPowered);
    DeriveStartLamps(pluginState);
    SupervisedBrakesChanged();
}

}  // namespace

void RecordVehicleSpec(const VehicleSpec& spec) {
    pluginState.maxServiceNotch = spec.brakeNotches;
    // A vehicle with the largest notch count wraps rather than overflows; the host never sends one.
    pluginState.emergencyNotch = WrappingAdd(spec.brakeNotches, 1);
    SupervisedBrakesChanged();
}

void StartRun(std::int32_t initialHandlePosition) {
    pluginState.speedLimit = kSupervisedSpeedLimit;
    switch (initialHandlePosition) {
        case kStartEmergencyBrake:
            pluginState.atsPowered = true;
            pluginState.serviceStartLamp = false;
            pluginState.driverBrake = pluginState.emergencyNotch;
            break;
        case kStartHandlesRemoved:
            pluginState.atsPowered = false;
            pluginState.serviceStartLamp = false;
            pluginState.driverBrake = pluginState.emergencyNotch;
            break;
        default:  // service brake, and every position the host does not list
            pluginState.atsPowered = true;
            pluginState.serviceStartLamp = true;
            pluginState.driverBrake = pluginState.maxServiceNotch;
            break;
    }
    RunStarted();
}

void RecordPower(std::int32_t notch) {
    pluginState.driverPower = notch;
    pluginState.lowSpeedLampBelow = LowSpeedLampBelow(notch);
    SetCommandPower(pluginState, TractionPower(TractionEnabled(pluginState), notch));
}

void RecordBrake(std::int32_t notch) {
    pluginState.driverBrake = notch;
    SupervisedBrakesChanged();
}

void RecordReverser(std::int32_t position) {
    pluginState.driverReverser = position;
    SetCommandReverser(pluginState, position);
}

void RecordDoorsOpen() {
    pluginState.doorsClosed = false;
    TractionQuietChanged();
}

void RecordDoorsClosed() {
    pluginState.doorsClosed = true;
    TractionQuietChanged();
}

}  // namespace ats
