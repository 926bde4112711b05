// A plug-in DLL mapped by PeImage, called the way the simulator calls it: the 32-bit Windows API
// convention on i686 (the callee removes its arguments, Elapse's result area passed first), the
// Microsoft x64 convention on x86-64. Every call goes through a function named Counted..., whose
// calls callgrind collects (--toggle-collect): CountedElapse for Elapse, CountedCall for the
// others. The DLL's own instructions are then those at addresses inside the image (Base, Size),
// which callgrind names by address for want of symbols.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/PeImage.h"
#include "host/calls/Plugin.h"

#if defined(__x86_64__)
#define ATS_HOST_CALL __attribute__((ms_abi))
#else
#define ATS_HOST_CALL __attribute__((stdcall))
#endif

namespace atsbench {

#if defined(__x86_64__)
using ElapseCall = ats::HandleCommand(ATS_HOST_CALL*)(ats::VehicleState, std::int32_t*,
                                                      std::int32_t*);
#else
// The result area's address is the first argument, made explicit.
using ElapseCall = void(ATS_HOST_CALL*)(ats::HandleCommand*, ats::VehicleState, std::int32_t*,
                                        std::int32_t*);
#endif

extern "C" ats::HandleCommand CountedElapse(ElapseCall elapse, const ats::VehicleState& vehicle,
                                            std::int32_t* panel, std::int32_t* sound);

class ImagePlugin final : public atshost::Plugin {
  public:
    // Maps the DLL and finds all sixteen exports; on failure returns null with the reason. A DLL
    // that imports (the recorder) has them bound through imports and is attached and detached
    // through its entry point, as Windows does.
    static std::unique_ptr<ImagePlugin> Open(const std::string& path, std::string& error,
                                             ImportResolver imports = nullptr);
    ~ImagePlugin() override;

    void Load() override;
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t initialHandlePosition) override;
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    void SetPower(std::int32_t notch) override;
    void SetBrake(std::int32_t notch) override;
    void SetReverser(std::int32_t position) override;
    void KeyDown(std::int32_t keyCode) override;
    void KeyUp(std::int32_t keyCode) override;
    void HornBlow(std::int32_t horn) override;
    void DoorOpen() override;
    void DoorClose() override;
    void SetSignal(std::int32_t signal) override;
    void SetBeaconData(const ats::BeaconData& beacon) override;
    void Reload() override;

    // Where the DLL is mapped: its module handle.
    const void* base() const { return image_ ? image_->base() : nullptr; }
    // Where the mapped image lies (PeImage::Base, PeImage::Size).
    const PeImage& Image() const { return *image_; }

  private:
    ImagePlugin() = default;
    bool Resolve(std::string& error);

    void Detach();

    std::string path_;
    ImportResolver imports_ = nullptr;
    std::unique_ptr<PeImage> image_;
    void* exports_[ats::kExportCount] = {};
};

}  // namespace atsbench
