// A plug-in as one particular host calls it: every call of the run loop passes through the
// host's profile (which calls reach the plug-in, when, with which values and arrays), and what the
// host then makes of the answer (refusing the plug-in, marking it invalid, replacing its handles,
// acting on its sounds) is told as notes and sound actions. The calls between frames are in
// ProfiledPlugin.cpp, the frames (the host's clock, what it sends before Elapse, its check of the
// answer) in ProfiledFrames.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/calls/Plugin.h"
#include "host/hosts/HostProfile.h"
#include "host/hosts/OpenBveTrain.h"
#include "host/hosts/SoundModel.h"

namespace atshost {

enum class HostNoteKind : std::uint8_t {
    Refused,  // the host will not use the plug-in
    Invalid,  // the host marks the plug-in invalid: a warning with its consequence
    Warning,  // the plug-in runs there, but not as it would under other hosts
    Info,     // the host did something other than the scenario's call, by design
};

struct HostNote {
    HostNoteKind kind;
    std::string text;
};

// What a run tells the host of the plug-in and the scenario beyond the calls.
struct HostSetup {
    SoundSetup sounds;
    std::uint32_t missingExports = 0;  // a bit per ats::ExportIndex the plug-in lacks
};

// The most Elapse calls a host makes for one frame of the scenario (openBVE's two pieces).
inline constexpr int kMostElapsePerFrame = 2;
using FrameTimes = std::int32_t[kMostElapsePerFrame];

// The plug-in below must hand the arrays it gets to the plug-in as they are, or copy them to a
// different place on each call: the bridge's fresh arrays for every Elapse are seen by the
// plug-in only through their addresses.
class ProfiledPlugin final : public Plugin {
  public:
    ProfiledPlugin(const HostProfile& profile, Plugin& plugin, const HostSetup& setup = {});

    // Whether every frame is one Elapse at its own time, with nothing sent before it (see
    // CallsElapseAsGiven): then PlanFrame need not be asked.
    bool CallsAsGiven() const { return callsAsGiven_; }
    // The Elapse calls this host makes for a frame of the scenario at time ms, 0 to
    // kMostElapsePerFrame, with the time of each in times; the run loop makes each with
    // CallElapse. Notes say why a frame has none or two.
    int PlanFrame(std::int32_t time, FrameTimes& times);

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
        if (callsAsGiven_) return Called(plugin_.Elapse(vehicle, panel, sound));
        return CallAsProfiled(vehicle, panel, sound);
    }
    void ReadSounds(const std::int32_t* sound, Compared compared) {
        if (!elapsed_) return;
        eventCount_ = sounds_.Read(sound, events_, compared);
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
    void SetTrainBrake(const TrainBrake& brake) override;
    void Jump(std::int32_t time) override;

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
    enum Handle { kPower, kBrake, kReverser, kHandleCount };

    bool Live() const { return !refused_; }
    bool Missing(int exportIndex) const { return (missing_ >> exportIndex & 1u) != 0; }
    void Note(HostNoteKind kind, std::string text);
    std::string Name() const { return std::string(profile_.name); }
    void Send(int handle, std::int32_t value);
    void Move(int handle, std::int32_t value);
    void NoteOutOfRange(int handle, std::int32_t value);
    // Moves a handle as the host itself does (a start, a jump): sent where it changed; the call
    // is added to sent.
    void Place(int handle, std::int32_t value, std::string& sent);
    void SendHeldHandles();
    void SendHeldEvents();
    void SendDoors(bool open);
    void SendSignal(std::int32_t aspect);
    void CheckAnswer(ats::HandleCommand& command, std::int32_t time);
    void CheckConstantSpeed(std::int32_t command);
    // The call where this host changes it (see callsAsGiven_), apart, so that the other hosts'
    // frames need not make room for it.
    [[gnu::noinline]] ats::HandleCommand CallAsProfiled(const ats::VehicleState& vehicle,
                                                        std::int32_t* panel, std::int32_t* sound);
    // What the host keeps of a call that reached the plug-in.
    ats::HandleCommand Called(ats::HandleCommand command) {
        elapsed_ = true;
        last_ = command;
        return command;
    }
    // The state as this host passes it to Elapse: its time, and a current of 0 where it sends none.
    const ats::VehicleState& Passed(const ats::VehicleState& vehicle);
    // A fresh load of the plug-in: nothing sent to it yet, as openBVE's host starts.
    void Loaded();

    const HostProfile& profile_;
    Plugin& plugin_;
    const std::uint32_t missing_;
    // CallsElapseAsGiven of the profile (and no export missing), asked once: such hosts' frames
    // (most) need not ask the profile each thing.
    const bool callsAsGiven_;
    SoundModel sounds_;
    OpenBveTrain train_;
    bool refused_ = false;
    bool elapsed_ = false;
    ats::HandleCommand last_{};
    ats::VehicleState passed_{};
    // The driver's handles as the scenario (or the host) set them, and what the plug-in last got.
    std::int32_t handle_[kHandleCount] = {};
    std::int32_t got_[kHandleCount] = {};
    bool gotAny_ = false;
    // The last start's Initialize argument, and whether one came since the load.
    std::int32_t start_ = 0;
    bool started_ = false;
    // The host's clock: the time of the last frame, and whether the first frame since the load
    // has set it.
    std::int32_t clock_ = 0;
    bool clockSet_ = false;
    // What waits for the next frame (openBVE): beacons as passed, the doors' state to reach, the
    // section's aspect; and the doors' state and the aspect the plug-in last got.
    std::vector<ats::BeaconData> beacons_;
    bool doorsHeld_ = false;
    bool doorsWanted_ = false;
    bool doorsOpen_ = false;
    bool signalHeld_ = false;
    std::int32_t signalWanted_ = 0;
    bool signalSent_ = false;
    std::int32_t signal_ = 0;
    bool constantSpeedLogged_ = false;
    SoundEvent events_[ats::kHostArraySize];
    int eventCount_ = 0;
    int flip_ = 0;  // which of the two call arrays the next copying Elapse uses
    std::int32_t callPanel_[2][ats::kHostArraySize] = {};
    std::int32_t callSound_[2][ats::kHostArraySize] = {};
    std::vector<HostNote> notes_;
};

}  // namespace atshost
