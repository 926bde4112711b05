#include "host/commands/validate/Drive.h"

#include <windows.h>

#include <exception>

#include "host/win32/ChildSide.h"

namespace atshost::validate {

namespace {

constexpr std::int32_t kFrameMs = 16;
constexpr SIZE_T kSecondThreadStack = 1 << 20;

// When the drive's events come, as the share of its frames before them: with the usual 600
// frames, key presses every 50 frames from frame 10, the power at 20, the doors at 30 and 200,
// the brake at 250, the reverser at 260, the horn at 300, a signal at 310, a beacon at 320 and
// the restart at 400.
constexpr int kDriveParts = 60;
constexpr int kKeysEvery = 5, kFirstKey = 1, kPowerAt = 2, kDoorCloseAt = 3, kDoorOpenAt = 20,
              kBrakeAt = 25, kReverserAt = 26, kHornAt = 30, kSignalAt = 31, kBeaconAt = 32,
              kRestartAt = 40;

struct SecondThreadJob {
    std::function<bool()>* rest;
    bool ok;
    std::exception_ptr stopped;  // what ended the calls there (StrandedThreads), for this thread
    HANDLE started;              // set once the thread's own code runs
};

// The thread's start and end run the plug-in's code too (DllMain and its TLS callbacks, thread
// attach and detach): they are timed as the loader's calls.
DWORD WINAPI SecondThread(void* p) {
    auto* job = static_cast<SecondThreadJob*>(p);
    SetEvent(job->started);
    try {
        job->ok = (*job->rest)();
    } catch (...) {
        job->stopped = std::current_exception();
    }
    ChildSide::BeginLoaderCall("a thread's end (DllMain thread detach)");
    return 0;
}

}  // namespace

bool PlayEveryExport(Context& c, const std::function<void(int, const CallOutcome&)>& seen) {
    Harness& h = *c.h;
    if (!h.Fresh()) {
        c.Problem("the plug-in could not be loaded again");
        return false;
    }
    const ats::BeaconData beacon{1, 0, 100.0f, 0};
    bool ok = true;
    auto step = [&](int index, CallOutcome o) {
        if (!c.Returned(o)) {
            ok = false;
            return false;
        }
        seen(index, o);
        return true;
    };
    // Each export once; a fault ends the sequence, since the plug-in is loaded afresh after it.
    step(kLoad, h.Void(kLoad)) && step(kGetPluginVersion, h.Void(kGetPluginVersion)) &&
        step(kSetVehicleSpec,
             h.Call(kSetVehicleSpec, &kDriveVehicle, "SetVehicleSpec(8, 5, ...)")) &&
        step(kInitialize, h.Int(kInitialize, ats::kStartServiceBrake)) &&
        step(kElapse, h.Frame(0, 0.0f)) && step(kSetReverser, h.Int(kSetReverser, 1)) &&
        step(kSetPower, h.Int(kSetPower, 1)) && step(kSetBrake, h.Int(kSetBrake, 0)) &&
        step(kKeyDown, h.Int(kKeyDown, 0)) && step(kKeyUp, h.Int(kKeyUp, 0)) &&
        step(kHornBlow, h.Int(kHornBlow, 0)) && step(kDoorOpen, h.Void(kDoorOpen)) &&
        step(kDoorClose, h.Void(kDoorClose)) && step(kSetSignal, h.Int(kSetSignal, 0)) &&
        step(kSetBeaconData, h.Call(kSetBeaconData, &beacon, "SetBeaconData(1, 0, 100, 0)")) &&
        step(kElapse, h.Frame(kFrameMs, 1.0f)) && step(kDispose, h.Void(kDispose));
    return ok;
}

bool PlayHostOrder(Context& c,
                   const std::function<void(const CallOutcome&, const FrameOutput&)>& frame,
                   const std::function<void(const CallOutcome&)>& call, bool otherThread) {
    Harness& h = *c.h;
    if (!h.Fresh()) {
        c.Problem("the plug-in could not be loaded again");
        return false;
    }
    const ats::BeaconData beacon{1, 0, 100.0f, 0};
    auto step = [&](const CallOutcome& o) {
        if (!c.Returned(o)) return false;
        if (call) call(o);
        return true;
    };
    if (!step(h.Void(kLoad)) ||
        !step(h.Call(kSetVehicleSpec, &kDriveVehicle, "SetVehicleSpec(8, 5, ...)")) ||
        !step(h.Int(kInitialize, ats::kStartServiceBrake))) {
        return false;
    }
    const int frames = h.DriveFrames();
    const int part = frames / kDriveParts;  // frames to a part: 10 of the usual 600
    std::function<bool()> rest = [&] {
        std::int32_t t = 0;
        const std::int32_t keys[] = {9, 10, 0, 1, 2, 7, 8};
        FrameOutput out;
        for (int n = 0; n < frames; ++n, t += kFrameMs) {
            const CallOutcome o = h.Frame(t, static_cast<float>(n) * 0.25f, &out);
            if (!step(o)) return false;
            if (frame) frame(o, out);
            bool ok = true;
            if (n % (kKeysEvery * part) == kFirstKey * part) {
                const std::int32_t key = keys[(n / (kKeysEvery * part)) % 7];
                ok = step(h.Int(kKeyDown, key)) && step(h.Int(kKeyUp, key));
            }
            if (n == kPowerAt * part) ok = ok && step(h.Int(kSetPower, 4));
            if (n == kDoorCloseAt * part) ok = ok && step(h.Void(kDoorClose));
            if (n == kDoorOpenAt * part) ok = ok && step(h.Void(kDoorOpen));
            if (n == kBrakeAt * part) ok = ok && step(h.Int(kSetBrake, 3));
            if (n == kReverserAt * part) ok = ok && step(h.Int(kSetReverser, -1));
            if (n == kHornAt * part) ok = ok && step(h.Int(kHornBlow, ats::kHornSecondary));
            if (n == kSignalAt * part) ok = ok && step(h.Int(kSetSignal, 2));
            if (n == kBeaconAt * part)
                ok = ok && step(h.Call(kSetBeaconData, &beacon, "SetBeaconData(1, 0, 100, 0)"));
            if (n == kRestartAt * part) {
                ok = ok && step(h.Int(kInitialize, ats::kStartEmergencyBrake));
                t = -kFrameMs;  // a restart sets the clock back
            }
            if (!ok) return false;
        }
        return step(h.Void(kDispose));
    };
    if (!otherThread) return rest();
    SecondThreadJob job{&rest, false, nullptr, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ChildSide::BeginLoaderCall("a thread's start (DllMain thread attach)");
    HANDLE thread = CreateThread(nullptr, kSecondThreadStack, SecondThread, &job, 0, nullptr);
    if (thread == nullptr) {
        ChildSide::EndCall();
        CloseHandle(job.started);
        c.Blocked("could not run: no second thread could be started");
        return false;
    }
    const HANDLE begun[] = {job.started, thread};
    WaitForMultipleObjects(2, begun, FALSE, INFINITE);
    ChildSide::EndCall();
    WaitForSingleObject(thread, INFINITE);
    ChildSide::EndCall();
    CloseHandle(thread);
    CloseHandle(job.started);
    if (job.stopped) std::rethrow_exception(job.stopped);
    if (!job.ok && !c.HasProblems() && !c.IsBlocked()) {
        c.Problem(std::string(ChildSide::CurrentCall()) +
                  " ended the thread that called it, as ExitThread does");
    }
    return job.ok;
}

}  // namespace atshost::validate
