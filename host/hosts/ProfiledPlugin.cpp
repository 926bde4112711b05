// Sections: loading and the version; the train; starts and jumps; the driver's handles; the
// calls that wait for a frame (beacons, doors, signals); the other calls.
#include "host/hosts/ProfiledPlugin.h"

#include <cstdio>
#include <string_view>

namespace atshost {

namespace {

// These three tables are indexed by `kPower`, `kBrake` and `kReverser`, so their order must match
// those constants. Loops over the handles rely on it too when they name the calls they made.
constexpr const char* kHandleNames[] = {"power", "brake", "reverser"};
constexpr const char* kSetterNames[] = {"SetPower", "SetBrake", "SetReverser"};
constexpr int kSetterExports[] = {ats::kSetPower, ats::kSetBrake, ats::kSetReverser};
constexpr std::int32_t kReverserForward = 1;

// The way over the unsigned 32-bit type keeps a negative number at eight digits, -1 as 0xFFFFFFFF,
// even where long has 64 bits; the second cast fits the `%lX` format. Prefix, digits and end mark
// take at most 11 of the 16 characters.
std::string Hex(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(v)));
    return text;
}

std::string Call(const char* name, std::int32_t value) {
    return std::string(name) + "(" + std::to_string(value) + ")";
}

}  // namespace

// `callsAsGiven_` is worked out from the parameters and not from the members set beside it, so it
// does not depend on the order in which the members are declared. One missing export is enough to
// make it false.
ProfiledPlugin::ProfiledPlugin(const HostProfile& profile, Plugin& plugin, const HostSetup& setup)
    : profile_(profile),
      plugin_(plugin),
      missing_(setup.missingExports),
      callsAsGiven_(CallsElapseAsGiven(profile) && setup.missingExports == 0),
      sounds_(profile.sounds, setup.sounds) {}

// The swap hands over the notes and leaves the member empty, so each note is given out once.
std::vector<HostNote> ProfiledPlugin::TakeNotes() {
    std::vector<HostNote> notes;
    notes.swap(notes_);
    return notes;
}

void ProfiledPlugin::Note(HostNoteKind kind, std::string text) {
    notes_.push_back({kind, std::move(text)});
}

// ---- Loading and the version ----

void ProfiledPlugin::Loaded() {
    // openBVE builds the train as it loads the plug-in: the driver's handles start at 0.
    if (profile_.startHandles == StartHandles::PlacedByMode) {
        // Only a host that places the handles itself starts them from 0. For the others the values
        // of `handle_` outlive a reload, and `SendHeldHandles` can then tell the newly loaded
        // plug-in where they stand.
        for (std::int32_t& h : handle_) h = 0;
    }
    // Makes the next `SendHeldHandles` send all three handles, whatever `got_` still holds from
    // the previous load.
    gotAny_ = false;
    // Until `Initialize` comes again, `Jump` falls back on the profile's default start and
    // `start_` is not used.
    started_ = false;
    clockSet_ = false;
    beacons_.clear();
    // Drops doors and signals still waiting from before the load, and puts the doors back to
    // closed, so under `OnTransition` a first `DoorClose` is no call.
    doorsHeld_ = doorsOpen_ = signalHeld_ = signalSent_ = false;
}

void ProfiledPlugin::Load() {
    if (!Live()) return;
    Loaded();
    // All missing exports are reported before the first call into the plug-in, so the warnings
    // stand ahead of whatever `Load` leads to.
    for (int e = 0; e < ats::kExportCount; ++e) {
        if (!Missing(e)) continue;
        Note(HostNoteKind::Warning,
             "the plug-in has no " + std::string(ats::kExportNames[e]) + " export: " + Name() +
                 " calls none that is missing (only GetPluginVersion is needed), where other "
                 "hosts refuse the plug-in; atshost validate fails it");
    }
    if (!Missing(ats::kLoad)) plugin_.Load();
    if (profile_.version != VersionCheck::RefuseUnlessExact) return;
    // A missing GetPluginVersion reads as 0 (AtsPluginProxy.cpp).
    const std::int32_t version = Missing(ats::kGetPluginVersion) ? 0 : plugin_.GetPluginVersion();
    if (version == ats::kInterfaceVersion) return;
    // Called on the plug-in directly, not through this class's `Dispose()`, so the refusal does
    // not depend on `callsDispose`. It comes before `refused_` is set, as the last call the
    // plug-in gets.
    if (!Missing(ats::kDispose)) plugin_.Dispose();
    refused_ = true;
    Note(HostNoteKind::Refused,
         Name() + " refuses the plug-in: GetPluginVersion returned " + Hex(version) + ", not " +
             Hex(ats::kInterfaceVersion) +
             "; it calls Dispose, unloads it and drives the train with its built-in safety "
             "system instead, and the plug-in gets no further call");
}

// Has no test for a live plug-in, since a refused one must be able to come back this way. The
// version check is in `Load()`, so a reloaded plug-in is judged again only when that runs.
void ProfiledPlugin::Reload() {
    // A fresh load of the DLL gets its chance again, and has been sent nothing yet.
    plugin_.Reload();
    refused_ = false;
    Loaded();
}

void ProfiledPlugin::Dispose() {
    if (!Live()) return;
    // Here the call is left out because of the host and a note says so; a missing export further
    // down is left out silently, having been warned of in `Load()`.
    if (!profile_.callsDispose) {
        Note(HostNoteKind::Info, Name() + " never calls Dispose; it only unloads the plug-in");
        return;
    }
    if (!Missing(ats::kDispose)) plugin_.Dispose();
}

std::int32_t ProfiledPlugin::GetPluginVersion() {
    // Tested before anything else: this host's answer does not depend on the plug-in, so it is the
    // same for one that is not live or lacks the export.
    if (profile_.version == VersionCheck::AnsweredByHost) {
        Note(HostNoteKind::Info, Name() + " answers GetPluginVersion itself with " +
                                     Hex(ats::kInterfaceVersion) + "; the plug-in is not asked");
        return ats::kInterfaceVersion;
    }
    if (!Live() || Missing(ats::kGetPluginVersion)) return 0;
    return plugin_.GetPluginVersion();
}

// ---- The train ----

void ProfiledPlugin::SetTrainBrake(const TrainBrake& brake) { train_.SetBrake(brake); }

void ProfiledPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    // The train learns its notches even when the plug-in is not live or lacks the export, because
    // the range checks and the brake positions for starts and jumps are worked out from them.
    train_.SetNotches(spec.brakeNotches, spec.powerNotches);
    if (Live() && !Missing(ats::kSetVehicleSpec)) plugin_.SetVehicleSpec(spec);
}

// ---- Starts and jumps ----

void ProfiledPlugin::Place(int handle, std::int32_t value, std::string& sent) {
    // Only `OnlyChanged` skips a handle that already stands right; under another setter rule the
    // call is made again. A skipped handle is not added to `sent`, which is how `Jump` can tell
    // that nothing moved.
    if (handle_[handle] == value && profile_.setters == HandleSetters::OnlyChanged) return;
    handle_[handle] = value;
    Send(handle, value);
    sent += (sent.empty() ? "" : ", ") + Call(kSetterNames[handle], value);
}

void ProfiledPlugin::Initialize(std::int32_t position) {
    if (!Live()) return;
    // Kept for `Jump`, which initializes again with the same value.
    start_ = position;
    started_ = true;
    if (!Missing(ats::kInitialize)) plugin_.Initialize(position);
    if (profile_.startHandles != StartHandles::PlacedByMode) return;
    // The train is placed for the start before the plug-in is loaded, and openBVE's memory of
    // what it reported starts out of range, so all three follow Initialize.
    const OpenBveTrain::Start placed = train_.Started(position);
    // The brake always takes the placed position, the reverser changes only for a start that puts
    // it forward, and the power keeps its value, 0 if it has not been moved since loading.
    handle_[kBrake] = placed.brake;
    if (placed.reverserForward) handle_[kReverser] = kReverserForward;
    // Uses `Send` and not `Place`, which under `OnlyChanged` would leave out the handles that
    // stand right already.
    for (int h = 0; h < kHandleCount; ++h) Send(h, handle_[h]);
    Note(HostNoteKind::Info,
         Name() + " places the handles for Initialize(" + std::to_string(position) + ") (" +
             (placed.reverserForward ? "the service brake, the reverser forward"
                                     : "the emergency brake") +
             ") and follows it with " + Call("SetPower", handle_[kPower]) + ", " +
             Call("SetBrake", handle_[kBrake]) + " and " + Call("SetReverser", handle_[kReverser]));
}

void ProfiledPlugin::Jump(std::int32_t time) {
    if (!Live()) return;
    // The value of the last start is preferred, then the one the profile gives for a route without
    // a start, then the profile's value for a service start. After `Initialize(2)` a jump thus
    // sends 2 again, whatever the default is.
    const std::int32_t mode = started_ ? start_
                              : profile_.knowsDefaultStart
                                  ? profile_.defaultStart
                                  : StartValue(profile_, StartWord::Service);
    if (!Missing(ats::kInitialize)) plugin_.Initialize(mode);
    if (profile_.jump == JumpRule::LikeStart) {
        Note(HostNoteKind::Info, Name() + " jumps as it starts: Initialize(" +
                                     std::to_string(mode) + ") (how it jumps is not known)");
        return;
    }
    // The brake to its highest service notch unless the emergency brake is on, then no power;
    // the reverser stays (TrainBase.cs, Jump).
    std::string sent;
    // The order is kept in the note as well: with the brake at 3, a jump brake of 8 and the power
    // at 4, the text is "SetBrake(8), SetPower(0)".
    if (!train_.IsEmergency(handle_[kBrake])) Place(kBrake, train_.JumpBrake(), sent);
    Place(kPower, ats::kPowerOff, sent);
    // Without this the next frame would count the whole jump as its step. After a jump to 60000, a
    // frame at 60100 is a step of 100 ms and gets one `Elapse`.
    clock_ = time;
    Note(HostNoteKind::Info, Name() + " jumps: Initialize(" + std::to_string(mode) +
                                 ") alone, then " + (sent.empty() ? "no handle moved" : sent) +
                                 "; its clock now reads " + std::to_string(time) + " ms");
}

// ---- The driver's handles ----

void ProfiledPlugin::Send(int handle, std::int32_t value) {
    // The call is dropped without a note, and callers have recorded the new value already, so the
    // host's own view of the handle stays right without the export.
    if (Missing(kSetterExports[handle])) return;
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

// Compares and writes a note, and changes neither the value nor the handle. Power runs from 0 to
// its notches, the brake from 0 to the emergency position, the reverser from -1 to 1.
void ProfiledPlugin::NoteOutOfRange(int handle, std::int32_t value) {
    std::int64_t most = train_.powerNotches();
    std::int64_t least = 0;
    if (handle == kBrake) most = train_.Emergency();
    if (handle == kReverser) least = -1, most = 1;
    if (value >= least && value <= most) return;
    Note(HostNoteKind::Info, Name() + "'s " + kHandleNames[handle] + " handle stops at " +
                                 std::to_string(value < least ? least : most) +
                                 ": it never sends " + Call(kSetterNames[handle], value));
}

void ProfiledPlugin::Move(int handle, std::int32_t value) {
    // Must be taken before the next line overwrites the old position. The position itself is
    // recorded even when the plug-in is not live, since the driver's handles exist without it.
    const bool moved = value != handle_[handle];
    handle_[handle] = value;
    if (!Live()) return;
    switch (profile_.setters) {
        case HandleSetters::AsGiven:
            Send(handle, value);
            break;
        case HandleSetters::OnlyChanged:
            NoteOutOfRange(handle, value);
            if (moved) {
                Send(handle, value);
            } else {
                Note(HostNoteKind::Info, Name() + " does not call " + kSetterNames[handle] +
                                             ": the " + kHandleNames[handle] +
                                             " handle is already at " + std::to_string(value));
            }
            break;
        // Nothing to send yet: `handle_` already has the value, and `SendHeldHandles` compares it
        // with `got_` before the next `Elapse`.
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
        // Compares with what was last sent, not with each move. A brake moved from 0 to 2 and on
        // to 3 between frames gives one `SetBrake(3)`, and one moved to 3 and back to 0 gives no
        // call.
        if (gotAny_ && got_[h] == handle_[h]) continue;
        got_[h] = handle_[h];
        Send(h, handle_[h]);
        sent += std::string(sent.empty() ? "" : ", ") + Call(kSetterNames[h], handle_[h]);
    }
    gotAny_ = true;
    if (!sent.empty()) {
        Note(HostNoteKind::Info, Name() + " sends the held handles before Elapse: " + sent);
    }
}

// ---- The calls that wait for a frame ----

void ProfiledPlugin::SetBeaconData(const ats::BeaconData& beacon) {
    if (!Live()) return;
    if (profile_.events == EventOrder::BeforeElapse) {
        // Beacons are queued and all of them sent, in the order they came, unlike doors and
        // signals, where a later call replaces the one that waits.
        beacons_.push_back(beacon);
        Note(HostNoteKind::Info, Name() + " passes a beacon at its next frame, just before Elapse");
        return;
    }
    if (!Missing(ats::kSetBeaconData)) plugin_.SetBeaconData(beacon);
}

void ProfiledPlugin::SendDoors(bool open) {
    if (profile_.doors == DoorRule::OnTransition) {
        // For a host that holds events this is judged when the frame plays, so doors opened and
        // closed again between two frames end as closed on closed and give no call.
        if (open == doorsOpen_) {
            Note(HostNoteKind::Info,
                 Name() + " does not call " + (open ? "DoorOpen" : "DoorClose") +
                     ": the doors are " + (open ? "open" : "closed") +
                     " already (they start closed, and only a change is a call)");
            return;
        }
        // Recorded before the test for a missing export, so the next change is still recognised
        // when one of the two door calls does not exist.
        doorsOpen_ = open;
    }
    const int e = open ? ats::kDoorOpen : ats::kDoorClose;
    if (Missing(e)) return;
    open ? plugin_.DoorOpen() : plugin_.DoorClose();
}

void ProfiledPlugin::DoorOpen() {
    if (!Live()) return;
    if (profile_.events != EventOrder::BeforeElapse) return SendDoors(true);
    doorsHeld_ = true;
    doorsWanted_ = true;
    Note(HostNoteKind::Info, Name() + " reports the doors at its next frame, just before Elapse");
}

void ProfiledPlugin::DoorClose() {
    if (!Live()) return;
    if (profile_.events != EventOrder::BeforeElapse) return SendDoors(false);
    doorsHeld_ = true;
    doorsWanted_ = false;
    Note(HostNoteKind::Info, Name() + " reports the doors at its next frame, just before Elapse");
}

void ProfiledPlugin::SendSignal(std::int32_t aspect) {
    // `signal_` counts only once `signalSent_` is set, so the first aspect after loading goes
    // through whatever is stored. Aspects 2, 2, 4 then give `SetSignal(2)` and `SetSignal(4)`.
    if (profile_.signals == SignalRule::OnAspectChange && signalSent_ && aspect == signal_) {
        Note(HostNoteKind::Info, Name() + " does not call SetSignal(" + std::to_string(aspect) +
                                     "): the current section's aspect has not changed");
        return;
    }
    signalSent_ = true;
    signal_ = aspect;
    if (!Missing(ats::kSetSignal)) plugin_.SetSignal(aspect);
}

void ProfiledPlugin::SetSignal(std::int32_t signal) {
    if (!Live()) return;
    if (profile_.events != EventOrder::BeforeElapse) return SendSignal(signal);
    // Only the aspect at the next frame counts.
    signalHeld_ = true;
    // Overwrites an aspect still waiting; whether it counts as a change is decided by `SendSignal`
    // at the frame.
    signalWanted_ = signal;
    Note(HostNoteKind::Info,
         Name() +
             " reports the signal at its next frame, after beacons and doors, just before "
             "Elapse");
}

// Runs just before an `Elapse` call, so what is held stays held over frames that get none. The
// order is fixed as beacons, doors, signal, whatever order the scenario gave them in.
void ProfiledPlugin::SendHeldEvents() {
    for (const ats::BeaconData& b : beacons_) {
        if (!Missing(ats::kSetBeaconData)) plugin_.SetBeaconData(b);
    }
    beacons_.clear();
    if (doorsHeld_) SendDoors(doorsWanted_);
    // Cleared after sending, so the second `Elapse` of a split frame does not report the doors
    // again.
    doorsHeld_ = false;
    if (signalHeld_) {
        SendSignal(signalWanted_);
    } else if (!signalSent_ && profile_.signals == SignalRule::OnAspectChange) {
        // Setting the flag makes this note appear once per load and not before every `Elapse`;
        // `Loaded()` clears it.
        signalSent_ = true;
        Note(HostNoteKind::Info,
             Name() +
                 " calls SetSignal with the current section's aspect before its first "
                 "Elapse; the scenario gives no signal before it, so none is sent");
    }
    signalHeld_ = false;
}

// ---- The other calls ----

void ProfiledPlugin::KeyDown(std::int32_t keyCode) {
    // Keys and the horn go straight to the plug-in, also under a profile that holds beacons, doors
    // and signals for the frame. A key pressed after a beacon can therefore reach the plug-in
    // before it.
    if (Live() && !Missing(ats::kKeyDown)) plugin_.KeyDown(keyCode);
}
void ProfiledPlugin::KeyUp(std::int32_t keyCode) {
    if (Live() && !Missing(ats::kKeyUp)) plugin_.KeyUp(keyCode);
}
void ProfiledPlugin::HornBlow(std::int32_t horn) {
    if (Live() && !Missing(ats::kHornBlow)) plugin_.HornBlow(horn);
}

}  // namespace atshost
