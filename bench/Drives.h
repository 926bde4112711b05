// The drives the benchmarks and the instruction count measure: a steady run with traction on,
// and one with every cab function busy on every frame.
#pragma once

#include <cstdint>

#include "plugin/Exports.h"
#include "plugin/LinkedLoad.h"

namespace atsbench {

struct Host {
    std::int32_t panel[ats::kHostArraySize] = {};
    std::int32_t sound[ats::kHostArraySize] = {};
    std::int32_t time = 0;
};

inline void StartSteadyDrive(Host& h) {
    ats::RestoreLoadValues();
    Load();
    SetVehicleSpec({8, 5, 4, 7, 10});
    Initialize(0);
    SetPower(4);
    SetBrake(0);
    DoorClose();
    KeyDown(9);
    h.time = 0;
}

inline ats::HandleCommand SteadyFrame(Host& h) {
    ats::VehicleState v{};
    v.speed = 100.0f;
    v.time = h.time += 16;
    return Elapse(v, h.panel, h.sound);
}

// Sweep running, tone held past its loop start, the sequence stepping and the traction switch
// toggling, so that every frame step and every command reset does real work.
inline void StartBusyDrive(Host& h) {
    StartSteadyDrive(h);
    KeyDown(7);
    KeyDown(8);
    KeyDown(10);
}

inline ats::HandleCommand BusyFrame(Host& h) {
    static std::uint32_t n = 0;
    ++n;
    if (n % 4 == 0) {
        KeyDown(0);
        KeyUp(0);
    }
    if (n % 4 == 2) {
        KeyDown(2);
        KeyUp(2);
    }
    if (n % 300 == 0) KeyDown(9);
    ats::VehicleState v{};
    v.speed = (n % 2) ? 135.0f : 30.0f;
    v.time = h.time += 16;
    return Elapse(v, h.panel, h.sound);
}

}  // namespace atsbench
