#include "host/hosts/ProfiledPlugin.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace atshost {

namespace {

enum Handle { kPower, kBrake, kReverser, kHandleCount };
constexpr const char* kHandleNames[kHandleCount] = {"power", "brake", "reverser"};
constexpr const char* kSetterNames[kHandleCount] = {"SetPower", "SetBrake", "SetReverser"};

std::string Hex(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(v)));
    return text;
}

std::string Name(const HostProfile& profile) { return std::string(profile.name); }

}  // namespace

ProfiledPlugin::ProfiledPlugin(const HostProfile& profile, Plugin& plugin, bool hasIgnored,
                               std::int32_t ignored)
    : profile_(profile),
      callsAsGiven_(CallsElapseAsGiven(profile)),
      plugin_(plugin),
      sounds_(profile.sounds, hasIgnored, ignored) {}

std::vector<HostNote> ProfiledPlugin::TakeNotes() {
    std::vector<HostNote> notes;
    notes.swap(notes_);
    return notes;
}

void ProfiledPlugin::Note(HostNoteKind kind, std::string text) {
    notes_.push_back({kind, std::move(text)});
}

void ProfiledPlugin::Load() {
    if (!Live()) return;
    plugin_.Load();
    gotAny_ = false;
    if (profile_.version != VersionCheck::RefuseUnlessExact) return;
    const std::int32_t version = plugin_.GetPluginVersion();
    if (version == ats::kInterfaceVersion) return;
    plugin_.Dispose();
    refused_ = true;
    Note(HostNoteKind::Refused,
         Name(profile_) + " refuses the plug-in: GetPluginVersion returned " + Hex(version) +
             ", not " + Hex(ats::kInterfaceVersion) + "; it calls Dispose and nothing after");
}

void ProfiledPlugin::Reload() {
    // A fresh load of the DLL gets its chance again, and has been sent nothing yet.
    plugin_.Reload();
    refused_ = false;
    gotAny_ = false;
    haveFrame_ = false;
}

void ProfiledPlugin::Dispose() {
    if (!Live()) return;
    if (!profile_.callsDispose) {
        Note(HostNoteKind::Info,
             Name(profile_) + " never calls Dispose; it only unloads the plug-in");
        return;
    }
    plugin_.Dispose();
}

std::int32_t ProfiledPlugin::GetPluginVersion() {
    if (profile_.version == VersionCheck::AnsweredByHost) {
        Note(HostNoteKind::Info, Name(profile_) + " answers GetPluginVersion itself with " +
                                     Hex(ats::kInterfaceVersion) + "; the plug-in is not asked");
        return ats::kInterfaceVersion;
    }
    if (!Live()) return 0;
    return plugin_.GetPluginVersion();
}

void ProfiledPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    brakeNotches_ = spec.brakeNotches;
    powerNotches_ = spec.powerNotches;
    if (Live()) plugin_.SetVehicleSpec(spec);
}

void ProfiledPlugin::Initialize(std::int32_t position) {
    if (!Live()) return;
    plugin_.Initialize(position);
    if (!profile_.sendsHandlesAfterStart) return;
    for (int h = 0; h < kHandleCount; ++h) Send(h, handle_[h]);
    Note(HostNoteKind::Info, Name(profile_) + " follows Initialize with SetPower(" +
                                 std::to_string(handle_[kPower]) + "), SetBrake(" +
                                 std::to_string(handle_[kBrake]) + ") and SetReverser(" +
                                 std::to_string(handle_[kReverser]) + ")");
}

void ProfiledPlugin::Send(int handle, std::int32_t value) {
    switch (handle) {
        case kPower:
            plugin_.SetPower(value);
            break;
        case kBrake:
            plugin_.SetBrake(value);
            break;
        case kReverser:
            plugin_.SetReverser(value);
            break;
    }
}

void ProfiledPlugin::Move(int handle, std::int32_t value) {
    const bool moved = value != handle_[handle];
    handle_[handle] = value;
    if (!Live()) return;
    switch (profile_.setters) {
        case HandleSetters::AsGiven:
            Send(handle, value);
            break;
        case HandleSetters::OnlyChanged:
            if (moved) {
                Send(handle, value);
            } else {
                Note(HostNoteKind::Info, Name(profile_) + " does not call " + kSetterNames[handle] +
                                             ": the " + kHandleNames[handle] +
                                             " handle is already at " + std::to_string(value));
            }
            break;
        case HandleSetters::HeldUntilElapse:
            break;
    }
}

void ProfiledPlugin::SetPower(std::int32_t notch) { Move(kPower, notch); }
void ProfiledPlugin::SetBrake(std::int32_t notch) { Move(kBrake, notch); }
void ProfiledPlugin::SetReverser(std::int32_t position) { Move(kReverser, position); }

void ProfiledPlugin::SendHeldHandles() {
    std::string sent;
    for (int h = 0; h < kHandleCount; ++h) {
        if (gotAny_ && got_[h] == handle_[h]) continue;
        got_[h] = handle_[h];
        Send(h, handle_[h]);
        sent += std::string(sent.empty() ? "" : ", ") + kSetterNames[h] + "(" +
                std::to_string(handle_[h]) + ")";
    }
    gotAny_ = true;
    if (!sent.empty()) {
        Note(HostNoteKind::Info, Name(profile_) + " sends the held handles before Elapse: " + sent);
    }
}

void ProfiledPlugin::CheckHandles(ats::HandleCommand& command) {
    // Any notch count may come from the scenario; the emergency notch of the largest is past it.
    const std::int64_t emergency = std::int64_t{brakeNotches_} + 1;
    std::string wrong;
    if (command.brake < 0 || command.brake > emergency) {
        wrong = "brake " + std::to_string(command.brake) + ", outside 0 to " +
                std::to_string(emergency);
    } else if (command.power < ats::kPowerOff || command.power > powerNotches_) {
        wrong = "power " + std::to_string(command.power) + ", outside 0 to " +
                std::to_string(powerNotches_) + " (the power notches `vehicle` gave)";
    }
    if (wrong.empty()) return;
    command = {handle_[kBrake], handle_[kPower], handle_[kReverser], 0};
    Note(HostNoteKind::Invalid, Name(profile_) + " marks the plug-in invalid: Elapse returned " +
                                    wrong + "; the driver's handles (brake " +
                                    std::to_string(command.brake) + ", power " +
                                    std::to_string(command.power) + ", reverser " +
                                    std::to_string(command.reverser) + ") are used instead");
}

const ats::VehicleState& ProfiledPlugin::Passed(const ats::VehicleState& vehicle) {
    const std::int32_t time = ElapseTime(profile_, vehicle.time);
    if (time == vehicle.time && !profile_.sendsNoCurrent) return vehicle;
    passed_ = vehicle;
    passed_.time = time;
    if (profile_.sendsNoCurrent) passed_.current = 0.0f;
    return passed_;
}

ats::HandleCommand ProfiledPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                          std::int32_t* sound) {
    const ats::HandleCommand command = CallElapse(vehicle, panel, sound);
    ReadSounds(sound, Compared::NotCompared);
    return command;
}

ats::HandleCommand ProfiledPlugin::CallAsProfiled(const ats::VehicleState& vehicle,
                                                  std::int32_t* panel, std::int32_t* sound) {
    if (profile_.skipsElapseWithoutTime && haveFrame_ && vehicle.time == lastTime_) {
        Note(HostNoteKind::Info,
             Name(profile_) + " does not call Elapse: no time has passed since the last frame");
        return last_;
    }
    if (profile_.setters == HandleSetters::HeldUntilElapse) SendHeldHandles();

    // Most hosts pass the state on as it is: a copy only where this one changes it.
    const ats::VehicleState& state = Passed(vehicle);
    ats::HandleCommand command;
    if (profile_.arrays == Arrays::CopiedPerCall) {
        // Two call arrays in turn, so that no call gets the address the previous one got.
        std::int32_t* p = callPanel_[flip_];
        std::int32_t* s = callSound_[flip_];
        flip_ ^= 1;
        std::memcpy(p, panel, sizeof callPanel_[0]);
        std::memcpy(s, sound, sizeof callSound_[0]);
        command = plugin_.Elapse(state, p, s);
        std::memcpy(panel, p, sizeof callPanel_[0]);
        std::memcpy(sound, s, sizeof callSound_[0]);
    } else {
        command = plugin_.Elapse(state, panel, sound);
    }
    return Called(command, vehicle.time);
}

void ProfiledPlugin::NoteSoundValues() {
    for (int i = 0; i < eventCount_; ++i) {
        if (events_[i].action != SoundAction::NotACommand) continue;
        Note(HostNoteKind::Invalid, Name(profile_) + " marks the plug-in invalid: sound[" +
                                        std::to_string(events_[i].slot) +
                                        "] = " + std::to_string(events_[i].volume) +
                                        " is no sound command (-10000 to 0, 1 or 2)");
    }
}

void ProfiledPlugin::KeyDown(std::int32_t keyCode) {
    if (Live()) plugin_.KeyDown(keyCode);
}
void ProfiledPlugin::KeyUp(std::int32_t keyCode) {
    if (Live()) plugin_.KeyUp(keyCode);
}
void ProfiledPlugin::HornBlow(std::int32_t horn) {
    if (Live()) plugin_.HornBlow(horn);
}
void ProfiledPlugin::DoorOpen() {
    if (Live()) plugin_.DoorOpen();
}
void ProfiledPlugin::DoorClose() {
    if (Live()) plugin_.DoorClose();
}
void ProfiledPlugin::SetSignal(std::int32_t signal) {
    if (Live()) plugin_.SetSignal(signal);
}
void ProfiledPlugin::SetBeaconData(const ats::BeaconData& beacon) {
    if (Live()) plugin_.SetBeaconData(beacon);
}

}  // namespace atshost
