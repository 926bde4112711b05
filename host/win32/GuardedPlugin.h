// A plug-in DLL played as a run plays it in its supervised child: every call made through the
// call probe and guarded (host/win32/GuardedCall.h), the host's two arrays each followed by an
// inaccessible page. A fault, a wrong number of stack bytes removed or a write past element 255
// throws PluginFault naming the call (and the slot); the call in progress is named in the
// child's status block, for the supervisor to report should it never return. A write that no
// fault stopped (around the arrays, into a guard page a handler of the plug-in's made accessible,
// past a record passed by address) is found by what it changed: after every call but a frame's,
// every kVerifyEvery frames, and at the run's end (VerifyAtEnd), since asking for the guard
// pages' protection costs more than a frame's whole call.
#pragma once

#include <cstdint>
#include <string>

#include "host/run/Run.h"
#include "host/win32/GuardedArray.h"
#include "host/win32/LoadedPlugin.h"

namespace atshost {

struct CallOutcome;

class GuardedPlugin final : public Plugin {
  public:
    explicit GuardedPlugin(std::string path) : path_(std::move(path)) {}
    ~GuardedPlugin() override = default;  // the child ends without unloading anything

    // Loads the DLL (the loader's call, named as one) and resolves every export; false with the
    // reason in error. With anyExports a plug-in that lacks some opens too (see missing()).
    bool Open(std::string& error, bool anyExports = false);
    // The exports the DLL lacks, a bit per ats::ExportIndex; a call of one is a fault.
    std::uint32_t missing() const { return missing_; }

    // Where the run is, copied into the status block before each call for the supervisor to name
    // should the call never return.
    void Follow(const RunPosition* position) { position_ = position; }

    // The guarded arrays a run should keep as its own (RunOptions::panel and ::sound): handed to
    // Elapse, they reach the plug-in as they are. Any other arrays are copied into guarded ones
    // around each call, and the plug-in sees their addresses change as a bridge's fresh ones do.
    std::int32_t* panel() const { return home_[0].data(); }
    std::int32_t* sound() const { return home_[1].data(); }

    void Load() override;
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t v) override;
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    void SetPower(std::int32_t v) override;
    void SetBrake(std::int32_t v) override;
    void SetReverser(std::int32_t v) override;
    void KeyDown(std::int32_t v) override;
    void KeyUp(std::int32_t v) override;
    void HornBlow(std::int32_t v) override;
    void DoorOpen() override;
    void DoorClose() override;
    void SetSignal(std::int32_t v) override;
    void SetBeaconData(const ats::BeaconData& b) override;
    void Reload() override;

    // What no fault stopped since the last look, as a run's fault ("" when nothing): for the
    // end of a run, which is verified before its verdict.
    std::string VerifyAtEnd();

    // Frames between the verifications of a run: one costs about 10 us under Wine (the guard
    // pages' protection asked for, the thread's block read), several frames' worth even at this
    // distance apart, where a frame costs about 0.1 us.
    static constexpr int kVerifyEvery = 65536;

  private:
    // Throws PluginFault for what no fault stopped, since after.
    void Verify(const std::string& after);
    // The same on a frame's schedule, apart from the frame's own path.
    [[gnu::cold, gnu::noinline]] void VerifyAfterFrames(const ats::VehicleState& vehicle);
    std::string Damage() const;
    [[gnu::always_inline]] inline ats::HandleCommand CallElapse(const ats::VehicleState& vehicle,
                                                                std::int32_t* panel,
                                                                std::int32_t* sound);
    void Int(int index, const char* name, std::int32_t v);
    std::uint32_t Call(int index, const void* args, const std::string& call);
    [[noreturn]] void Throw(int index, const std::string& call, const CallOutcome& o) const;
    [[noreturn, gnu::cold, gnu::noinline]] void ThrowElapse(const ats::VehicleState& vehicle,
                                                            const CallOutcome& o) const;

    std::string path_;
    bool anyExports_ = false;
    std::uint32_t missing_ = 0;
    void* module_ = nullptr;
    const void* fn_[kExportCount] = {};
    static constexpr GuardedArray::Against kAtEnd = GuardedArray::Against::kEnd;
    GuardedArray home_[2]{{"panel", ats::kHostArraySize, kAtEnd},  // the run's panel and sound
                          {"sound", ats::kHostArraySize, kAtEnd}};
    // Two pairs, to follow a host that changes arrays.
    GuardedArray panel_[2]{{"panel", ats::kHostArraySize, kAtEnd},
                           {"panel", ats::kHostArraySize, kAtEnd}};
    GuardedArray sound_[2]{{"sound", ats::kHostArraySize, kAtEnd},
                           {"sound", ats::kHostArraySize, kAtEnd}};
    int current_ = 0;
    int untilVerify_ = kVerifyEvery;
    const std::int32_t* lastPanel_ = nullptr;
    const std::int32_t* lastSound_ = nullptr;
    const RunPosition* position_ = nullptr;
};

}  // namespace atshost
