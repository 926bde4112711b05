// Brake supervision: while the ATS is powered, a speed of the limit plus 2 km/h or more commands
// the highest service notch, unless the driver asks for more; while it is unpowered every frame
// commands the emergency notch. Initialize sets the limit and the ATS power, and with them the
// lamps of the ATS power and of a start in the service brake position.
#pragma once

#include <cstdint>

#include "state/Float32.h"
#include "state/Int32.h"
#include "state/PluginState.h"
#include "state/Slots.h"

namespace ats {

// The speed limit every run is supervised at, km/h, and the margin above it from which a speed is
// overspeed.
inline constexpr std::int32_t kSupervisedSpeedLimit = 130;
inline constexpr std::int32_t kOverspeedMargin = 2;

// The overspeed speeds as a range of speed keys (state/Float32.h), worked out at the start of a
// run so that no frame has to convert the threshold or test the ATS power: none while unpowered.
constexpr KeysAtOrAbove OverspeedFrom(std::int32_t speedLimit, bool atsPowered) {
    if (!atsPowered) return kNoKeysAtOrAbove;
    return AtOrAboveRange(WrappingAdd(speedLimit, kOverspeedMargin));
}

// Sets the brakes of both speed outputs from the fields they follow. While the ATS is unpowered
// every frame commands the emergency notch (no speed counts as overspeed then); while it is
// powered, overspeed commands the highest service notch unless the driver asks for more: the
// supervision never weakens the driver's brake.
constexpr void DeriveSupervisedBrakes(PluginState& s) {
    s.belowOverspeed.command.brake = s.atsPowered ? s.driverBrake : s.emergencyNotch;
    s.atOverspeed.command.brake =
        s.driverBrake > s.maxServiceNotch ? s.driverBrake : s.maxServiceNotch;
}

// Sets the panel's slots that follow the ATS power and the start lamp, the ones Initialize
// changes, in both speed outputs.
constexpr void DeriveStartLamps(PluginState& s) {
    s.belowOverspeed.panel[kPanelAtsPowered] = Flag(s.atsPowered);
    s.belowOverspeed.panel[kPanelServiceStart] = Flag(s.serviceStartLamp);
    s.atOverspeed.panel[kPanelAtsPowered] = Flag(s.atsPowered);
    s.atOverspeed.panel[kPanelServiceStart] = Flag(s.serviceStartLamp);
    s.panelAtsUnpowered = Flag(!s.atsPowered);
}

// Sets the reverser position the train obeys in both speed outputs: the driver's.
constexpr void SetCommandReverser(PluginState& s, std::int32_t position) {
    s.belowOverspeed.command.reverser = position;
    s.atOverspeed.command.reverser = position;
}

static_assert(PluginState{}.overspeedFrom ==
              OverspeedFrom(PluginState{}.speedLimit, PluginState{}.atsPowered));
static_assert(KeepsLoadValues(DeriveSupervisedBrakes));
static_assert(KeepsLoadValues(DeriveStartLamps));

}  // namespace ats
