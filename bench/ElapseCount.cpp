// Runs N frames of a drive for callgrind to count the instructions inside Elapse, or N frames of
// the floor: a function that makes only the stores any frame must make (the handle command, the
// ten panel slots, the twenty-three sound slots and the twenty-one command resets), from the
// same state.
//
// Usage: elapse_count steady|busy|floor N
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/Drives.h"
#include "plugin/PluginState.h"

extern "C" __attribute__((noinline)) void FloorFrame(ats::HandleCommand* command,
                                                     std::int32_t* panel, std::int32_t* sound) {
    ats::PluginState& s = ats::pluginState;
    command->brake = s.driverBrake;
    command->power = s.driverPower;
    command->reverser = s.driverReverser;
    command->constantSpeed = 0;
    panel[0] = s.atsPowered;
    panel[1] = s.overspeed;
    panel[2] = 0;
    panel[3] = s.serviceStartLamp;
    panel[4] = 0;
    panel[5] = 0;
    panel[8] = !s.atsPowered;
    panel[9] = s.lowSpeedNotchLamp;
    panel[10] = s.sweepValue;
    panel[11] = s.tractionEnabled;
    sound[0] = 0;
    sound[1] = 0;
    sound[7] = s.soundTractionOff.Take();
    sound[8] = s.soundTractionOn.Take();
    sound[9] = s.soundTractionReady.Take();
    sound[10] = s.soundToneAttack.Take();
    sound[11] = s.soundToneLoop.Take();
    sound[12] = s.soundToneRelease.Take();
    for (int k = 0; k < 15; ++k) sound[100 + k] = s.sequenceSlots[k].Take();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: elapse_count steady|busy|floor N\n");
        return 2;
    }
    const long n = std::atol(argv[2]);
    atsbench::Host h;
    std::int32_t sum = 0;
    if (std::strcmp(argv[1], "steady") == 0) {
        atsbench::StartSteadyDrive(h);
        for (long i = 0; i < n; ++i) sum += atsbench::SteadyFrame(h).power;
    } else if (std::strcmp(argv[1], "busy") == 0) {
        atsbench::StartBusyDrive(h);
        for (long i = 0; i < n; ++i) sum += atsbench::BusyFrame(h).brake;
    } else {
        atsbench::StartSteadyDrive(h);
        ats::HandleCommand c{};
        for (long i = 0; i < n; ++i) {
            FloorFrame(&c, h.panel, h.sound);
            sum += c.power;
        }
    }
    return sum == 12345 ? 1 : 0;
}
