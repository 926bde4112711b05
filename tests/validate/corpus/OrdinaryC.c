/* An ordinary correct plug-in in C, as many are written: the C runtime's DllMain, a limit
 * compared with the speed as a float comparison, the speed shown scaled on the panel, a bell on
 * a key; the exports named by a .def file. It must get exit status 0 from atshost validate and
 * atshost run on both machines. */
#include <string.h>

#include "ats_plugin.h"

static int32_t power, brake, reverser, notches;
static int32_t bell = ATS_SOUND_CONTINUE;
static int32_t lamps[4];

void ATS_CALL Load(void) { memset(lamps, 0, sizeof lamps); }
void ATS_CALL Dispose(void) {}
int32_t ATS_CALL GetPluginVersion(void) { return ATS_VERSION; }
void ATS_CALL SetVehicleSpec(AtsVehicleSpec spec) { notches = spec.brakeNotches; }
void ATS_CALL Initialize(int32_t position) { (void)position; }

AtsHandles ATS_CALL Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound) {
    AtsHandles handles = {brake, power, reverser, ATS_CONSTANT_SPEED_CONTINUE};
    /* Above the limit the brake: the comparisons a plug-in author writes without a thought. */
    if (state.speed > 100.0f && notches > 0) handles.brake = notches;
    lamps[0] = state.speed >= 100.0f;
    lamps[1] = state.speed < 5.0f;
    panel[0] = lamps[0];
    panel[1] = lamps[1];
    panel[2] = state.speed >= 0.0f && state.speed < 1000.0f ? (int32_t)(state.speed * 10.0f) : 0;
    sound[0] = bell;
    bell = ATS_SOUND_CONTINUE;
    return handles;
}

void ATS_CALL SetPower(int32_t notch) { power = notch; }
void ATS_CALL SetBrake(int32_t notch) { brake = notch; }
void ATS_CALL SetReverser(int32_t position) { reverser = position; }
void ATS_CALL KeyDown(int32_t key) {
    if (key == ATS_KEY_S) bell = ATS_SOUND_PLAY;
}
void ATS_CALL KeyUp(int32_t key) { (void)key; }
void ATS_CALL HornBlow(int32_t horn) { (void)horn; }
void ATS_CALL DoorOpen(void) {}
void ATS_CALL DoorClose(void) {}
void ATS_CALL SetSignal(int32_t aspect) { (void)aspect; }
void ATS_CALL SetBeaconData(AtsBeaconData beacon) { (void)beacon; }
