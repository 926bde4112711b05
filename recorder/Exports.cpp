// The sixteen exports: each records its call with the recorder held, lets go, calls the
// plug-in's export (if the plug-in has it) with the host's own arguments on the caller's thread,
// and records the return. 32-bit: the arguments are copied byte for byte onto the stack by
// Call32.S, which also tells how many bytes the plug-in removed; Elapse's entry there passes the
// host's whole argument block, result address first. 64-bit: the records passed by address (the
// vehicle spec, the state, a beacon) and Elapse's result address go on as the host's own
// pointers, declared here with the signatures the x64 convention makes of the host's.
#include "recorder/Recorder.h"

namespace atsrec {

namespace {

std::uint32_t Thread() { return GetCurrentThreadId(); }

// Records the call from thread; returns the plug-in's export, or null where there is none.
const void* Enter(int index, const void* args, std::uint32_t thread) {
    Hold();
    if (!recorder.setUp) [[unlikely]]
        SetUp();
    if (Room()) {
        recorder.out.cursor =
            WriteCall(recorder.w, recorder.out.cursor, index, Clock(), thread, args);
    }
    const void* fn = recorder.exports[index];
    LetGo();
    return fn;
}

// A call returns on the thread it was made on.
void Returned(std::int32_t removed, std::int32_t expected, std::uint32_t thread) {
    Hold();
    if (Room()) {
        if (removed != expected) [[unlikely]]
            recorder.out.cursor = WriteStackBytes(recorder.out.cursor, removed);
        recorder.out.cursor = WriteReturned(recorder.w, recorder.out.cursor, thread);
    }
    LetGo();
}

}  // namespace

}  // namespace atsrec

using namespace atsrec;

#if defined(__i386__)

// Copies `bytes` of arguments to the stack and calls fn; returns its EAX, and in removed how many
// bytes fn took off the stack (the convention asks all of them).
extern "C" std::uint32_t RecorderCallStdcall(const void* fn, const void* args, std::uint32_t bytes,
                                             std::int32_t* removed);

namespace {

void Forward(int index, const void* args) {
    const std::uint32_t thread = Thread();
    const void* fn = Enter(index, args, thread);
    const auto expected = static_cast<std::int32_t>(ats::kExportArgBytes[index]);
    std::int32_t removed = expected;
    if (fn != nullptr) RecorderCallStdcall(fn, args, ats::kExportArgBytes[index], &removed);
    Returned(removed, expected, thread);
}

}  // namespace

#define RECORDER_CALL __stdcall
#define FORWARD_VOID(index) Forward(index, nullptr)
#define FORWARD_INT(index, value) Forward(index, &value)
#define FORWARD_RECORD(index, record) Forward(index, &record)
#define RECORD_PARAMETER(type, name) type name

extern "C" std::int32_t __stdcall GetPluginVersion() {
    const std::uint32_t thread = Thread();
    const void* fn = Enter(ats::kGetPluginVersion, nullptr, thread);
    std::int32_t removed = 0;
    const std::int32_t version =
        fn == nullptr ? 0
                      : static_cast<std::int32_t>(RecorderCallStdcall(fn, nullptr, 0, &removed));
    Hold();
    if (Room()) {
        if (removed != 0) [[unlikely]]
            recorder.out.cursor = WriteStackBytes(recorder.out.cursor, removed);
        recorder.out.cursor = WriteVersion(recorder.w, recorder.out.cursor, thread, version);
    }
    LetGo();
    return version;
}

// The host's Elapse arguments as Call32.S's Elapse finds them on the stack.
struct ElapseArguments {
    ats::HandleCommand* result;
    ats::VehicleState vehicle;
    std::int32_t* panel;
    std::int32_t* sound;
};
static_assert(sizeof(ElapseArguments) == ats::kExportArgBytes[ats::kElapse]);

// Called by Elapse in Call32.S; returns what Elapse returns in EAX.
extern "C" std::uint32_t RecorderElapse(const ElapseArguments* a) {
    const std::uint32_t thread = Thread();
    Hold();
    if (!recorder.setUp) [[unlikely]]
        SetUp();
    if (Room()) {
        recorder.out.cursor = recorder.writers.call(recorder.w, recorder.out.cursor, Clock(),
                                                    thread, a->vehicle, a->panel, a->sound);
    }
    const void* fn = recorder.exports[ats::kElapse];
    LetGo();
    constexpr auto kExpected = static_cast<std::int32_t>(ats::kExportArgBytes[ats::kElapse]);
    std::int32_t removed = kExpected;
    std::uint32_t returned = reinterpret_cast<std::uintptr_t>(a->result);
    if (fn != nullptr) returned = RecorderCallStdcall(fn, a, sizeof *a, &removed);
    Hold();
    if (Room()) {
        if (removed != kExpected) [[unlikely]]
            recorder.out.cursor = WriteStackBytes(recorder.out.cursor, removed);
        const ats::HandleCommand command = a->result != nullptr ? *a->result : ats::HandleCommand{};
        recorder.out.cursor = recorder.writers.returned(recorder.w, recorder.out.cursor, thread,
                                                        command, a->panel, a->sound);
    }
    LetGo();
    return returned;
}

#else  // x86-64

namespace {

template <typename... Arguments>
void Forward(int index, const void* recorded, Arguments... arguments) {
    const std::uint32_t thread = Thread();
    const void* fn = Enter(index, recorded, thread);
    if (fn != nullptr)
        reinterpret_cast<void (*)(Arguments...)>(const_cast<void*>(fn))(arguments...);
    Returned(0, 0, thread);
}

}  // namespace

#define RECORDER_CALL
#define FORWARD_VOID(index) Forward(index, nullptr)
#define FORWARD_INT(index, value) Forward(index, &value, value)
#define FORWARD_RECORD(index, record) Forward(index, record, record)
// A record of 16 or 20 bytes "by value" is the address of the caller's copy in the x64
// convention: declared as that address, the host's own copy goes on to the plug-in.
#define RECORD_PARAMETER(type, name) const type* name

extern "C" std::int32_t GetPluginVersion() {
    const std::uint32_t thread = Thread();
    const void* fn = Enter(ats::kGetPluginVersion, nullptr, thread);
    const std::int32_t version =
        fn == nullptr ? 0 : reinterpret_cast<std::int32_t (*)()>(const_cast<void*>(fn))();
    Hold();
    if (Room())
        recorder.out.cursor = WriteVersion(recorder.w, recorder.out.cursor, thread, version);
    LetGo();
    return version;
}

// The x64 convention's Elapse: the result's address first, the state by the address of the
// caller's copy; the result's address comes back in RAX.
using ElapseCall = ats::HandleCommand* (*)(ats::HandleCommand*, const ats::VehicleState*,
                                           std::int32_t*, std::int32_t*);

extern "C" ats::HandleCommand* Elapse(ats::HandleCommand* result, const ats::VehicleState* vehicle,
                                      std::int32_t* panel, std::int32_t* sound) {
    const std::uint32_t thread = Thread();
    Hold();
    if (!recorder.setUp) [[unlikely]]
        SetUp();
    if (Room()) {
        static constexpr ats::VehicleState kNoState{};
        recorder.out.cursor =
            recorder.writers.call(recorder.w, recorder.out.cursor, Clock(), thread,
                                  vehicle != nullptr ? *vehicle : kNoState, panel, sound);
    }
    const void* fn = recorder.exports[ats::kElapse];
    LetGo();
    ats::HandleCommand* returned = result;
    if (fn != nullptr) {
        returned =
            reinterpret_cast<ElapseCall>(const_cast<void*>(fn))(result, vehicle, panel, sound);
    }
    Hold();
    if (Room()) {
        const ats::HandleCommand command = result != nullptr ? *result : ats::HandleCommand{};
        recorder.out.cursor = recorder.writers.returned(recorder.w, recorder.out.cursor, thread,
                                                        command, panel, sound);
    }
    LetGo();
    return returned;
}

#endif

extern "C" void RECORDER_CALL Load() { FORWARD_VOID(ats::kLoad); }
extern "C" void RECORDER_CALL Dispose() { FORWARD_VOID(ats::kDispose); }
extern "C" void RECORDER_CALL SetVehicleSpec(RECORD_PARAMETER(ats::VehicleSpec, spec)) {
    FORWARD_RECORD(ats::kSetVehicleSpec, spec);
}
extern "C" void RECORDER_CALL Initialize(std::int32_t v) { FORWARD_INT(ats::kInitialize, v); }
extern "C" void RECORDER_CALL SetPower(std::int32_t v) { FORWARD_INT(ats::kSetPower, v); }
extern "C" void RECORDER_CALL SetBrake(std::int32_t v) { FORWARD_INT(ats::kSetBrake, v); }
extern "C" void RECORDER_CALL SetReverser(std::int32_t v) { FORWARD_INT(ats::kSetReverser, v); }
extern "C" void RECORDER_CALL KeyDown(std::int32_t v) { FORWARD_INT(ats::kKeyDown, v); }
extern "C" void RECORDER_CALL KeyUp(std::int32_t v) { FORWARD_INT(ats::kKeyUp, v); }
extern "C" void RECORDER_CALL HornBlow(std::int32_t v) { FORWARD_INT(ats::kHornBlow, v); }
extern "C" void RECORDER_CALL DoorOpen() { FORWARD_VOID(ats::kDoorOpen); }
extern "C" void RECORDER_CALL DoorClose() { FORWARD_VOID(ats::kDoorClose); }
extern "C" void RECORDER_CALL SetSignal(std::int32_t v) { FORWARD_INT(ats::kSetSignal, v); }
extern "C" void RECORDER_CALL SetBeaconData(RECORD_PARAMETER(ats::BeaconData, beacon)) {
    FORWARD_RECORD(ats::kSetBeaconData, beacon);
}
