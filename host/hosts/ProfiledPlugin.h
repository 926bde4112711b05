// A plug-in as one particular host calls it: every call of the run loop passes through the
// host's profile (which calls reach the plug-in, when, with which values and arrays), and what the
// host then makes of the answer (refusing the plug-in, marking it invalid, replacing its handles,
// acting on its sounds) is told as notes and sound actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hosts/HostProfile.h"
#include "host/calls/Plugin.h"
#include "host/hosts/SoundModel.h"

namespace atshost {

enum class HostNoteKind : std::uint8_t {
    Refused,  // the host will not use the plug-in
    Invalid,  // the host marks the plug-in invalid (it would not work there)
    Info,     // the host did something other than the scenario's call, by design
};

struct HostNote {
    HostNoteKind kind;
    std::string text;
};

// The plug-in below must hand the arrays it gets to the plug-in as they are, or copy them to a
// different place on each call: the bridge's fresh arrays for every Elapse are seen by the
// plug-in only through their addresses.
class ProfiledPlugin final : public Plugin {
  public:
    // Slots holding `ignored` after a frame count as not written by the plug-in (see SoundModel).
    ProfiledPlugin(const HostProfile& profile, Plugin& plugin, bool hasIgnored = false,
                   std::int32_t ignored = 0);

    void Load() override;  // and, where the host checks it, the version
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t initialHandlePosition) override;
    // Also reads the sound array by the host's rule (see soundEvents()): CallElapse, then
    // ReadSounds.
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    // Elapse in its two steps, for a run that compares the arrays itself: the call as this host
    // makes it, then (where it reached the plug-in) the host's reading of the sound array.
    // Inline, as is Called: the run loop makes this call on every frame.
    ats::HandleCommand CallElapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                  std::int32_t* sound) {
        elapsed_ = false;
        eventCount_ = 0;
        if (!Live()) return last_;
        // The host set its values back right after the last frame, whether or not it calls now.
        sounds_.WriteBack(sound);
        if (callsAsGiven_) return Called(plugin_.Elapse(vehicle, panel, sound), vehicle.time);
        return CallAsProfiled(vehicle, panel, sound);
    }
    void ReadSounds(const std::int32_t* sound, Compared compared) {
        if (!elapsed_) return;
        eventCount_ = sounds_.Read(sound, events_, compared);
        if (profile_.checksSoundValues) NoteSoundValues();
    }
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

    const HostProfile& profile() const { return profile_; }
    bool refused() const { return refused_; }
    // Whether the last Elapse reached the plug-in.
    bool elapsed() const { return elapsed_; }
    // Whether there are notes to take.
    bool hasNotes() const { return !notes_.empty(); }
    // What the host did with the sounds after the last Elapse, in slot order.
    const SoundEvent* soundEvents() const { return events_; }
    int soundEventCount() const { return eventCount_; }

    // The notes since the last call, oldest first.
    std::vector<HostNote> TakeNotes();

  private:
    bool Live() const { return !refused_; }
    void Note(HostNoteKind kind, std::string text);
    void Send(int handle, std::int32_t value);
    void Move(int handle, std::int32_t value);
    void SendHeldHandles();
    void CheckHandles(ats::HandleCommand& command);
    void NoteSoundValues();
    // The call where this host changes it (see callsAsGiven_), apart, so that the other hosts'
    // frames need not make room for it.
    [[gnu::noinline]] ats::HandleCommand CallAsProfiled(const ats::VehicleState& vehicle,
                                                        std::int32_t* panel, std::int32_t* sound);
    // What the host keeps of a call that reached the plug-in, and makes of its answer.
    ats::HandleCommand Called(ats::HandleCommand command, std::int32_t time) {
        elapsed_ = true;
        haveFrame_ = true;
        lastTime_ = time;
        if (profile_.checksHandles) CheckHandles(command);
        last_ = command;
        return command;
    }
    // The state as this host passes it to Elapse: its time, and a current of 0 where it sends none.
    const ats::VehicleState& Passed(const ats::VehicleState& vehicle);

    const HostProfile& profile_;
    // CallsElapseAsGiven of the profile, asked once: such hosts' frames (most) need not ask the
    // profile each thing.
    const bool callsAsGiven_;
    Plugin& plugin_;
    SoundModel sounds_;
    bool refused_ = false;
    bool elapsed_ = false;
    bool haveFrame_ = false;
    std::int32_t lastTime_ = 0;
    ats::HandleCommand last_{};
    ats::VehicleState passed_{};
    std::int32_t brakeNotches_ = 0;
    std::int32_t powerNotches_ = 0;
    // The driver's handles as the scenario set them, and what the plug-in last got of each.
    std::int32_t handle_[3] = {};
    std::int32_t got_[3] = {};
    bool gotAny_ = false;
    SoundEvent events_[ats::kHostArraySize];
    int eventCount_ = 0;
    int flip_ = 0;  // which of the two call arrays the next copying Elapse uses
    std::int32_t callPanel_[2][ats::kHostArraySize] = {};
    std::int32_t callSound_[2][ats::kHostArraySize] = {};
    std::vector<HostNote> notes_;
};

}  // namespace atshost
