/* A minimal BVE 4 ATS plug-in: it passes the driver's handles through, shows the speed on panel
 * slot 0 and plays sound slot 0 once on each press of the ATS key S. Start your own from here. */
#include "ats_plugin.h"

static int32_t g_power, g_brake, g_reverser;
static int32_t g_bell = ATS_SOUND_CONTINUE; /* a one-shot command, sent on the next frame */

void ATS_CALL Load(void) {}
void ATS_CALL Dispose(void) {}
int32_t ATS_CALL GetPluginVersion(void) { return ATS_VERSION; }
void ATS_CALL SetVehicleSpec(AtsVehicleSpec spec) { (void)spec; }
void ATS_CALL Initialize(int32_t initialPosition) { (void)initialPosition; }

AtsHandles ATS_CALL Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound) {
    AtsHandles handles = {g_brake, g_power, g_reverser, ATS_CONSTANT_SPEED_CONTINUE};
    /* Any float arrives, NaN included. Test for NaN with == first: an ordered comparison (<, >)
     * of a NaN faults in a host that unmasks floating-point traps. Convert only what fits. */
    float speed = state.speed;
    panel[0] = speed == speed && speed > 0.0f && speed < 10000.0f ? (int32_t)speed : 0;
    sound[0] = g_bell;
    g_bell = ATS_SOUND_CONTINUE;
    return handles;
}

void ATS_CALL SetPower(int32_t notch) { g_power = notch; }
void ATS_CALL SetBrake(int32_t notch) { g_brake = notch; }
void ATS_CALL SetReverser(int32_t position) { g_reverser = position; }
void ATS_CALL KeyDown(int32_t key) {
    if (key == ATS_KEY_S) g_bell = ATS_SOUND_PLAY;
}
void ATS_CALL KeyUp(int32_t key) { (void)key; }
void ATS_CALL HornBlow(int32_t horn) { (void)horn; }
void ATS_CALL DoorOpen(void) {}
void ATS_CALL DoorClose(void) {}
void ATS_CALL SetSignal(int32_t aspect) { (void)aspect; }
void ATS_CALL SetBeaconData(AtsBeaconData beacon) { (void)beacon; }
