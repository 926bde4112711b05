#include "bench/ImagePlugin.h"

#include <cstdio>
#include <cstdlib>

namespace atsbench {

namespace {

using VoidCall = void(ATS_HOST_CALL*)();
using IntCall = void(ATS_HOST_CALL*)(std::int32_t);
using VersionCall = std::int32_t(ATS_HOST_CALL*)();
using SpecCall = void(ATS_HOST_CALL*)(ats::VehicleSpec);
using BeaconCall = void(ATS_HOST_CALL*)(ats::BeaconData);

// F must match the export exactly: on i686 the callee pops its own arguments, so a wrong parameter
// list would unbalance the stack.
template <typename F>
F As(void* address) {
    return reinterpret_cast<F>(address);
}

}  // namespace

// Every call but Elapse's, for callgrind to collect: one function for all of them, so that a
// drive's collection takes in every export the host calls.
template <typename F, typename... Args>
[[gnu::noinline]] auto CountedCall(void* address, Args... args) {
    return As<F>(address)(args...);
}

extern "C" __attribute__((noinline)) ats::HandleCommand CountedElapse(
    ElapseCall elapse, const ats::VehicleState& vehicle, std::int32_t* panel, std::int32_t* sound) {
#if defined(__x86_64__)
    return elapse(vehicle, panel, sound);
#else
    ats::HandleCommand command;
    elapse(&command, vehicle, panel, sound);
    return command;
#endif
}

std::unique_ptr<ImagePlugin> ImagePlugin::Open(const std::string& path, std::string& error,
                                               ImportResolver imports) {
    std::unique_ptr<ImagePlugin> plugin(new ImagePlugin);
    plugin->path_ = path;
    plugin->imports_ = imports;
    if (!plugin->Resolve(error)) return nullptr;
    return plugin;
}

ImagePlugin::~ImagePlugin() { Detach(); }

void ImagePlugin::Detach() {
    constexpr std::uint32_t kProcessDetach = 0;
    if (image_ && imports_ != nullptr) image_->CallEntry(kProcessDetach);
    image_.reset();
}

bool ImagePlugin::Resolve(std::string& error) {
    image_ = PeImage::Map(path_, error, imports_);
    if (!image_) return false;
    constexpr std::uint32_t kProcessAttach = 1;
    if (imports_ != nullptr && !image_->CallEntry(kProcessAttach)) {
        error = path_ + ": its DllMain refused to attach";
        image_.reset();
        return false;
    }
    std::string missing;
    for (int i = 0; i < ats::kExportCount; ++i) {
        exports_[i] = image_->Export(ats::kExportNames[i]);
        if (exports_[i] == nullptr)
            missing += std::string(missing.empty() ? "" : ", ") + ats::kExportNames[i];
    }
    if (!missing.empty()) {
        error = path_ + ": missing exports: " + missing;
        return false;
    }
    return true;
}

void ImagePlugin::Reload() {
    Detach();
    std::string error;
    // The same file mapped a moment ago; should it fail now, there is nothing left to measure.
    if (!Resolve(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
}

void ImagePlugin::Load() { CountedCall<VoidCall>(exports_[ats::kLoad]); }
void ImagePlugin::Dispose() { CountedCall<VoidCall>(exports_[ats::kDispose]); }
std::int32_t ImagePlugin::GetPluginVersion() {
    return CountedCall<VersionCall>(exports_[ats::kGetPluginVersion]);
}
void ImagePlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    CountedCall<SpecCall>(exports_[ats::kSetVehicleSpec], spec);
}
void ImagePlugin::Initialize(std::int32_t position) {
    CountedCall<IntCall>(exports_[ats::kInitialize], position);
}
ats::HandleCommand ImagePlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                       std::int32_t* sound) {
    return CountedElapse(As<ElapseCall>(exports_[ats::kElapse]), vehicle, panel, sound);
}
void ImagePlugin::SetPower(std::int32_t notch) {
    CountedCall<IntCall>(exports_[ats::kSetPower], notch);
}
void ImagePlugin::SetBrake(std::int32_t notch) {
    CountedCall<IntCall>(exports_[ats::kSetBrake], notch);
}
void ImagePlugin::SetReverser(std::int32_t position) {
    CountedCall<IntCall>(exports_[ats::kSetReverser], position);
}
void ImagePlugin::KeyDown(std::int32_t keyCode) {
    CountedCall<IntCall>(exports_[ats::kKeyDown], keyCode);
}
void ImagePlugin::KeyUp(std::int32_t keyCode) {
    CountedCall<IntCall>(exports_[ats::kKeyUp], keyCode);
}
void ImagePlugin::HornBlow(std::int32_t horn) {
    CountedCall<IntCall>(exports_[ats::kHornBlow], horn);
}
void ImagePlugin::DoorOpen() { CountedCall<VoidCall>(exports_[ats::kDoorOpen]); }
void ImagePlugin::DoorClose() { CountedCall<VoidCall>(exports_[ats::kDoorClose]); }
void ImagePlugin::SetSignal(std::int32_t signal) {
    CountedCall<IntCall>(exports_[ats::kSetSignal], signal);
}
void ImagePlugin::SetBeaconData(const ats::BeaconData& beacon) {
    CountedCall<BeaconCall>(exports_[ats::kSetBeaconData], beacon);
}

}  // namespace atsbench
