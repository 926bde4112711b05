// The floor Elapse is measured against: a DLL built with the plug-in's own flags whose Elapse makes
// only the stores every frame must make, written out one by one with no loop, branch or decision:
// the four fields of the handle command, the ten panel slots, the twenty-three sound slots and
// the twenty-one one-shot commands set back to continue. The other fifteen exports do nothing.
#include "abi/Exports.h"

namespace {

struct FloorState {
    std::int32_t brake, power, reverser;
    std::int32_t atsPowered, overspeed, serviceStart, atsUnpowered, lowSpeed, sweep, traction;
    std::int32_t sounds[21];
};
constinit FloorState state{};

}  // namespace

extern "C" __attribute__((externally_visible)) int __stdcall DllEntry(void*, unsigned long, void*) {
    return 1;
}

void ATS_CALL Load() {}
void ATS_CALL Dispose() {}
std::int32_t ATS_CALL GetPluginVersion() { return ats::kInterfaceVersion; }
void ATS_CALL SetVehicleSpec(ats::VehicleSpec) {}
void ATS_CALL Initialize(std::int32_t) {}
void ATS_CALL SetPower(std::int32_t) {}
void ATS_CALL SetBrake(std::int32_t) {}
void ATS_CALL SetReverser(std::int32_t) {}
void ATS_CALL KeyDown(std::int32_t) {}
void ATS_CALL KeyUp(std::int32_t) {}
void ATS_CALL HornBlow(std::int32_t) {}
void ATS_CALL DoorOpen() {}
void ATS_CALL DoorClose() {}
void ATS_CALL SetSignal(std::int32_t) {}
void ATS_CALL SetBeaconData(ats::BeaconData) {}

ats::HandleCommand ATS_CALL Elapse(ats::VehicleState, std::int32_t* panel, std::int32_t* sound) {
    FloorState& s = state;
    panel[0] = s.atsPowered;
    panel[1] = s.overspeed;
    panel[2] = 0;
    panel[3] = s.serviceStart;
    panel[4] = 0;
    panel[5] = 0;
    panel[8] = s.atsUnpowered;
    panel[9] = s.lowSpeed;
    panel[10] = s.sweep;
    panel[11] = s.traction;
    sound[0] = 0;
    sound[1] = 0;
    sound[7] = s.sounds[0];
    sound[8] = s.sounds[1];
    sound[9] = s.sounds[2];
    sound[10] = s.sounds[3];
    sound[11] = s.sounds[4];
    sound[12] = s.sounds[5];
    sound[100] = s.sounds[6];
    sound[101] = s.sounds[7];
    sound[102] = s.sounds[8];
    sound[103] = s.sounds[9];
    sound[104] = s.sounds[10];
    sound[105] = s.sounds[11];
    sound[106] = s.sounds[12];
    sound[107] = s.sounds[13];
    sound[108] = s.sounds[14];
    sound[109] = s.sounds[15];
    sound[110] = s.sounds[16];
    sound[111] = s.sounds[17];
    sound[112] = s.sounds[18];
    sound[113] = s.sounds[19];
    sound[114] = s.sounds[20];
    s.sounds[0] = 2;
    s.sounds[1] = 2;
    s.sounds[2] = 2;
    s.sounds[3] = 2;
    s.sounds[4] = 2;
    s.sounds[5] = 2;
    s.sounds[6] = 2;
    s.sounds[7] = 2;
    s.sounds[8] = 2;
    s.sounds[9] = 2;
    s.sounds[10] = 2;
    s.sounds[11] = 2;
    s.sounds[12] = 2;
    s.sounds[13] = 2;
    s.sounds[14] = 2;
    s.sounds[15] = 2;
    s.sounds[16] = 2;
    s.sounds[17] = 2;
    s.sounds[18] = 2;
    s.sounds[19] = 2;
    s.sounds[20] = 2;
    return {s.brake, s.power, s.reverser, 0};
}
