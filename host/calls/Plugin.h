// The sixteen calls the simulator makes on an ATS plug-in: everything the stand-in host knows of a
// plug-in. One implementation calls the plug-in logic linked into the program, the other a DLL
// loaded by path; code written against this interface drives both the same way. Its methods are
// checked against the exports' list (abi/ExportList.h), and every other wrapper of a plug-in
// (linked, loaded, guarded, profiled, benchmarked) overrides them all.
#pragma once

#include <cstdint>
#include <type_traits>

#include "abi/HostRecords.h"

namespace atshost {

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
