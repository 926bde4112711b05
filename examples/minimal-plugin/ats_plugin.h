/* The BVE 4 ATS plug-in interface as the simulator calls it: the records, the value codes and the
 * sixteen exports. Copy this header into your own plug-in.
 *
 * 32-bit: every export uses __stdcall (the callee removes its arguments). 64-bit: the Microsoft
 * x64 convention, where __stdcall means nothing. Records passed by value take their full size in
 * the argument area; Elapse returns its record through a hidden result pointer. */
#ifndef ATS_PLUGIN_H
#define ATS_PLUGIN_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ATS_CALL __stdcall
#else
#define ATS_CALL
#endif

#define ATS_VERSION 0x20000 /* what GetPluginVersion returns */
#define ATS_ARRAY_SIZE 256  /* elements of the panel and sound arrays */

/* The records have 4-byte alignment and no gaps, as the host lays them out. */
#pragma pack(push, 4)
typedef struct {
    int32_t brakeNotches; /* service notches; brakeNotches + 1 is the emergency brake */
    int32_t powerNotches;
    int32_t atsNotch;
    int32_t b67Notch;
    int32_t cars;
} AtsVehicleSpec; /* 20 bytes */

typedef struct {
    double location; /* m */
    float speed;     /* km/h */
    int32_t time;    /* ms of the simulation clock */
    float brakeCylinderPressure;
    float mainReservoirPressure;
    float equalizingReservoirPressure;
    float brakePipePressure;
    float straightAirPipePressure;
    float current; /* A */
} AtsVehicleState; /* 40 bytes */

typedef struct {
    int32_t brake;
    int32_t power;
    int32_t reverser;
    int32_t constantSpeed; /* ATS_CONSTANT_SPEED_* */
} AtsHandles;              /* 16 bytes */

typedef struct {
    int32_t type;
    int32_t signal; /* aspect of the signal the beacon belongs to */
    float distance; /* m to that signal */
    int32_t optional;
} AtsBeaconData; /* 16 bytes */
#pragma pack(pop)

enum { ATS_SOUND_STOP = -10000, ATS_SOUND_LOOP = 0, ATS_SOUND_PLAY = 1, ATS_SOUND_CONTINUE = 2 };
enum { ATS_INIT_SERVICE = 0, ATS_INIT_EMERGENCY = 1, ATS_INIT_REMOVED = 2 };
enum { ATS_HORN_PRIMARY = 0, ATS_HORN_SECONDARY = 1, ATS_HORN_MUSIC = 2 };
enum {
    ATS_CONSTANT_SPEED_CONTINUE = 0,
    ATS_CONSTANT_SPEED_ENABLE = 1,
    ATS_CONSTANT_SPEED_DISABLE = 2
};
/* Key codes, the argument of KeyDown and KeyUp: the simulator's sixteen ATS keys. */
enum {
    ATS_KEY_S,
    ATS_KEY_A1,
    ATS_KEY_A2,
    ATS_KEY_B1,
    ATS_KEY_B2,
    ATS_KEY_C1,
    ATS_KEY_C2,
    ATS_KEY_D,
    ATS_KEY_E,
    ATS_KEY_F,
    ATS_KEY_G,
    ATS_KEY_H,
    ATS_KEY_I,
    ATS_KEY_J,
    ATS_KEY_K,
    ATS_KEY_L
};

#ifdef __cplusplus
extern "C" {
#endif

void ATS_CALL Load(void);                          /* once, after loading the DLL */
void ATS_CALL Dispose(void);                       /* once, before unloading it */
int32_t ATS_CALL GetPluginVersion(void);           /* must return ATS_VERSION */
void ATS_CALL SetVehicleSpec(AtsVehicleSpec spec); /* before the first Initialize */
void ATS_CALL Initialize(int32_t initialPosition); /* each start of a run: ATS_INIT_* */
AtsHandles ATS_CALL Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound); /* a frame */
void ATS_CALL SetPower(int32_t notch); /* the driver moved a handle */
void ATS_CALL SetBrake(int32_t notch);
void ATS_CALL SetReverser(int32_t position); /* -1 back, 0 neutral, 1 forward */
void ATS_CALL KeyDown(int32_t key);          /* an ATS key pressed: ATS_KEY_* */
void ATS_CALL KeyUp(int32_t key);            /* and released */
void ATS_CALL HornBlow(int32_t horn);        /* ATS_HORN_* */
void ATS_CALL DoorOpen(void);
void ATS_CALL DoorClose(void);
void ATS_CALL SetSignal(int32_t aspect);           /* the signal ahead changed */
void ATS_CALL SetBeaconData(AtsBeaconData beacon); /* the train passed a beacon */

#ifdef __cplusplus
}
#endif

#endif
