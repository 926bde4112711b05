// An ordinary correct plug-in in C++: its key bindings in a std::map, looked up with at(), which
// throws std::out_of_range for a key it does not know; the exception is thrown and caught inside
// the call, as C++ plug-ins do. Built against the shared C runtime with libgcc and libstdc++
// linked in, and again with everything linked statically. It must get exit status 0 from atshost
// validate and atshost run on both machines.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ats_plugin.h"

namespace {

struct State {
    std::int32_t power = 0, brake = 0, reverser = 0, notches = 0;
    std::int32_t bell = ATS_SOUND_CONTINUE;
    std::map<std::int32_t, std::string> bindings;
    std::vector<std::string> pressed;
};
State* state = nullptr;

}  // namespace

void ATS_CALL Load() {
    delete state;
    state = new State;
    state->bindings = {{ATS_KEY_S, "bell"}, {ATS_KEY_A1, "reset"}};
}
void ATS_CALL Dispose() {
    delete state;
    state = nullptr;
}
std::int32_t ATS_CALL GetPluginVersion() { return ATS_VERSION; }
void ATS_CALL SetVehicleSpec(AtsVehicleSpec spec) {
    if (state) state->notches = spec.brakeNotches;
}
void ATS_CALL Initialize(std::int32_t) {
    if (state) state->pressed.clear();
}

AtsHandles ATS_CALL Elapse(AtsVehicleState vehicle, std::int32_t* panel, std::int32_t* sound) {
    if (state == nullptr) return {0, 0, 0, ATS_CONSTANT_SPEED_CONTINUE};
    AtsHandles handles = {state->brake, state->power, state->reverser, ATS_CONSTANT_SPEED_CONTINUE};
    if (vehicle.speed > 100.0f) handles.brake = state->notches;
    panel[0] = static_cast<std::int32_t>(state->pressed.size() % 100);
    sound[0] = state->bell;
    state->bell = ATS_SOUND_CONTINUE;
    return handles;
}

void ATS_CALL SetPower(std::int32_t notch) {
    if (state) state->power = notch;
}
void ATS_CALL SetBrake(std::int32_t notch) {
    if (state) state->brake = notch;
}
void ATS_CALL SetReverser(std::int32_t position) {
    if (state) state->reverser = position;
}
void ATS_CALL KeyDown(std::int32_t key) {
    if (state == nullptr) return;
    try {
        const std::string& action = state->bindings.at(key);
        if (action == "bell") state->bell = ATS_SOUND_PLAY;
        state->pressed.push_back(action);
    } catch (const std::out_of_range&) {
        state->pressed.push_back("unbound");
    }
}
void ATS_CALL KeyUp(std::int32_t) {}
void ATS_CALL HornBlow(std::int32_t) {}
void ATS_CALL DoorOpen() {}
void ATS_CALL DoorClose() {}
void ATS_CALL SetSignal(std::int32_t) {}
void ATS_CALL SetBeaconData(AtsBeaconData) {}
