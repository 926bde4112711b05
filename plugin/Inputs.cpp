#include "plugin/Inputs.h"

#include "cab/LowSpeedLamp.h"
#include "cab/TractionInterlock.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "supervision/BrakeSupervision.h"

namespace ats {

void RecordVehicleSpec(const VehicleSpec& spec) {
    pluginState.maxServiceNotch = spec.brakeNotches;
    // A vehicle with the largest notch count wraps rather than overflows; the host never sends one.
    pluginState.emergencyNotch = WrappingAdd(spec.brakeNotches, 1);
    DeriveSupervisedBrakes(pluginState);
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
    pluginState.overspeedFrom = OverspeedFrom(kSupervisedSpeedLimit, pluginState.atsPowered);
    DeriveStartLamps(pluginState);
    DeriveSupervisedBrakes(pluginState);
}

void RecordPower(std::int32_t notch) {
    pluginState.driverPower = notch;
    pluginState.lowSpeedLampBelow = LowSpeedLampBelow(notch);
    pluginState.commandBelowOverspeed.power = TractionPower(pluginState.tractionEnabled, notch);
}

void RecordBrake(std::int32_t notch) {
    pluginState.driverBrake = notch;
    DeriveSupervisedBrakes(pluginState);
}

void RecordReverser(std::int32_t position) {
    pluginState.driverReverser = position;
    pluginState.commandBelowOverspeed.reverser = position;
}

void RecordDoorsOpen() {
    pluginState.doorsClosed = false;
    DeriveTractionQuiet(pluginState);
}

void RecordDoorsClosed() {
    pluginState.doorsClosed = true;
    DeriveTractionQuiet(pluginState);
}

}  // namespace ats
