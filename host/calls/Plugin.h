// The sixteen calls the simulator makes on an ATS plug-in: everything the stand-in host knows of a
// plug-in. One implementation calls the plug-in logic linked into the program, the other a DLL
// loaded by path; code written against this interface drives both the same way. Its methods are
// checked against the exports' list (abi/ExportList.h), and every other wrapper of a plug-in
// (linked, loaded, guarded, profiled, benchmarked) overrides them all; the two that are no export
// only the host profile, the outermost wrapper, needs.
#pragma once

#include <cstdint>
#include <type_traits>

#include "abi/HostRecords.h"

namespace atshost {

// The train's brake system, which decides the numbers a host sends for the brake handle.
enum class BrakeSystem : std::int32_t {
    Notched,       // 0 released, 1 to N service, N + 1 emergency
    HoldBrake,     // notched with a hold brake: 0 released, 1 hold, 2 to N service, N + 1 emergency
    AutomaticAir,  // 0 release, 1 lap, 2 service, 3 emergency
};

struct TrainBrake {
    BrakeSystem system = BrakeSystem::Notched;
    std::int32_t delayMs = 0;  // each brake notch takes this long to apply or release
};

class Plugin {
  public:
    virtual ~Plugin() = default;

    virtual void Load() = 0;
    virtual void Dispose() = 0;
    virtual std::int32_t GetPluginVersion() = 0;
    virtual void SetVehicleSpec(const ats::VehicleSpec& spec) = 0;
    virtual void Initialize(std::int32_t initialHandlePosition) = 0;
    virtual ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                      std::int32_t* sound) = 0;
    virtual void SetPower(std::int32_t notch) = 0;
    virtual void SetBrake(std::int32_t notch) = 0;
    virtual void SetReverser(std::int32_t position) = 0;
    virtual void KeyDown(std::int32_t keyCode) = 0;
    virtual void KeyUp(std::int32_t keyCode) = 0;
    virtual void HornBlow(std::int32_t horn) = 0;
    virtual void DoorOpen() = 0;
    virtual void DoorClose() = 0;
    virtual void SetSignal(std::int32_t signal) = 0;
    virtual void SetBeaconData(const ats::BeaconData& beacon) = 0;

    // Unload the plug-in and load it afresh, so that its state is back at its load values.
    virtual void Reload() = 0;

    // Not exports: what a host knows beyond the calls, for a host profile to act on as its
    // simulator does (host/hosts/ProfiledPlugin.h); a plug-in itself gets nothing of them.
    // The train's brake, as the vehicle statement gives it.
    virtual void SetTrainBrake(const TrainBrake& /*brake*/) {}
    // The host moves the train to a station, its clock then reading time ms.
    virtual void Jump(std::int32_t /*time*/) {}
};

// Whether a Plugin method can stand for an export of this signature: called with its arguments,
// it gives its result.
template <typename Signature>
struct MakesExport;
template <typename Result, typename... Arguments>
struct MakesExport<Result(Arguments...)> {
    template <typename Method>
    static constexpr bool kBy = std::is_invocable_r_v<Result, Method, Plugin&, Arguments...>;
};

// Each export has the method of its name.
#define ATSHOST_CHECK_EXPORT(name, result, parameters, stackBytes)                 \
    static_assert(MakesExport<result parameters>::kBy<decltype(&Plugin::name)>,    \
                  "Plugin::" #name " must take the arguments of the export " #name \
                  " and give its result");
ATS_EXPORTS(ATSHOST_CHECK_EXPORT)
#undef ATSHOST_CHECK_EXPORT

}  // namespace atshost
