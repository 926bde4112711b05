// Reads its input as a sequence of calls of the sixteen exports with arbitrary arguments and,
// after every call, checks what the plug-in promises: its state stays within its documented
// ranges, every frame writes exactly the documented slots, and the version never changes. The
// sanitizers catch any undefined behaviour on the way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "abi/Exports.h"
#include "cab/LowSpeedLamp.h"
#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "state/LoadValues.h"
#include "state/PluginState.h"
#include "supervision/BrakeSupervision.h"
#include "supervision/DeadlineSteps.h"

namespace {

// Decodes the fuzzer's bytes into arguments. It borrows the buffer, so it must not outlive the
// call that received it. Past the end each read gives 0, so a call cut off by the end of the input
// still gets a full set of arguments.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return pos_ < size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::int32_t Int() {
        // Small values and the edges of the range come more often than uniform bytes give them.
        switch (Byte() % 4) {
            // One signed byte, -128 to 127: the byte 0xFF gives -1.
            case 0:
                return static_cast<std::int8_t>(Byte());
            // Within 255 of either end of the range: after the selector, the bytes 1 and 5 give
            // 2147483647 - 5 = 2147483642, and 0 and 5 give the smallest value plus 5.
            case 1:
                return Byte() % 2 ? INT32_MAX - Byte() : INT32_MIN + Byte();
            default: {
                std::uint32_t v = 0;
                // The first byte ends up highest. The shifts are made on an unsigned value, where
                // they cannot overflow.
                for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
                return static_cast<std::int32_t>(v);
            }
        }
    }
    // Any bit pattern can result, NaN, the infinities and subnormals included. The copy through
    // memcpy reinterprets the bits without breaking the aliasing rules.
    float Float() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Aborting makes the fuzzer report the current input as a crash and keep it for replay.
[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Runs between calls, so what it checks must hold after every export, not just after a frame.
// Several bounds are plain numbers rather than the headers' constants, so a constant changed there
// shows up here.
void CheckState() {
    const ats::PluginState& s = ats::pluginState;
    const bool enabled = ats::TractionEnabled(s);
    // The largest step is 25 and the sweep turns on reaching 0 or 400, so the furthest overshoots
    // are 1 - 25 = -24 and 399 + 25 = 424.
    if (s.sweepValue < -24 || s.sweepValue > 424) Broken("sweepValue within -24 and 424");
    if (s.sequenceIndex < 11 || s.sequenceIndex > 25) Broken("sequenceIndex within 11 and 25");
    if (s.tractionArmed == 1 && enabled) Broken("tractionArmed while traction is enabled");
    if (s.tractionSwitchOn == 0 && (s.tractionArmed != 0 || enabled)) {
        Broken("traction armed or enabled with the switch off");
    }
    // TractionEnabled compares with kLit alone, so a stray third value would otherwise pass as
    // disabled.
    if (s.panelTraction != ats::kDark && s.panelTraction != ats::kLit) {
        Broken("the traction lamp is dark or lit");
    }
    if (s.toneState < 0 || s.toneState > 2) Broken("toneState 0, 1 or 2");
    if (s.sweepRate < 1 || s.sweepRate > 3) Broken("sweepRate 1 to 3");
    // A turn only negates the step and flips sweepFalling, so the two could drift apart if either
    // were changed alone.
    if (s.sweepStep != ats::SweepStepOf(s.sweepOn, s.sweepRate, s.sweepFalling)) {
        Broken("sweepStep follows sweepOn, sweepRate and sweepFalling");
    }
    // The fields worked out afresh from what they follow, on a copy.
    ats::PluginState derived = s;
    ats::DeriveSupervisedBrakes(derived);
    ats::DeriveStartLamps(derived);
    // From value 0 at step 12 the turn is 34 frames off. One frame later the value is 12 and a
    // fresh derivation gives 33, just what StepSweep's countdown has left.
    ats::DeriveSweep(derived);
    ats::DeriveTractionQuiet(derived);
    ats::DeriveToneQuiet(derived);
    // The sweep's counts are the ones the frames counted down to; an off sweep counts down from
    // never, to no effect.
    if (s.sweepOn == 1 ? s.sweepFramesToTurn != derived.sweepFramesToTurn ||
                             s.sweepLegFrames != derived.sweepLegFrames
                       : s.sweepFramesToTurn < 1) {
        Broken("the sweep's counts follow sweepValue and sweepStep");
    }
    if (s.lowSpeedLampBelow != ats::LowSpeedLampBelow(s.driverPower)) {
        Broken("lowSpeedLampBelow follows driverPower");
    }
    // Both sets are checked whatever the last frame's speed was, as a change of notch, reverser or
    // traction must reach the two together.
    for (const ats::SpeedOutputs* outputs : {&s.belowOverspeed, &s.atOverspeed}) {
        if (outputs->command.power != ats::TractionPower(enabled, s.driverPower)) {
            Broken("the commands' power follows traction and driverPower");
        }
        if (outputs->command.reverser != s.driverReverser ||
            outputs->command.constantSpeed != ats::kConstantSpeedContinue) {
            Broken("the commands' reverser follows driverReverser, their fourth field is 0");
        }
    }
    if (s.belowOverspeed.panel[ats::kPanelOverspeed] != ats::kDark ||
        s.atOverspeed.panel[ats::kPanelOverspeed] != ats::kLit ||
        s.belowOverspeed.panel[ats::kPanelDarkA] != ats::kDark ||
        s.atOverspeed.panel[ats::kPanelDarkA] != ats::kDark) {
        Broken("the overspeed lamp is dark below the threshold and lit at it, slot 2 never lit");
    }
    // The copy began equal to the state, so a difference can only come from a field that a
    // derivation rewrote.
    if (derived.belowOverspeed != s.belowOverspeed || derived.atOverspeed != s.atOverspeed ||
        derived.panelAtsUnpowered != s.panelAtsUnpowered) {
        Broken("the speed outputs follow atsPowered, the start lamp, the notches and driverBrake");
    }
    if (derived.tractionQuietUntil != s.tractionQuietUntil) {
        Broken("tractionQuietUntil follows tractionArmed, tractionDeadline and doorsClosed");
    }
    if (derived.toneQuietFrom != s.toneQuietFrom || derived.toneQuietUntil != s.toneQuietUntil) {
        Broken("the tone's quiet times follow its phase, deadlines and held stop");
    }
    // ReleaseTone puts continue back on the slot, so neither the idle phase nor a new attack may
    // find the stop still held.
    if (ats::AttackStopHeld(s) && s.toneState != ats::kToneSustain) {
        Broken("the attack's stop is held in the sustain only");
    }
    // Worked out by the last frame that ran the deadline steps, or none after a change.
    if (s.deadlinesQuiet != ats::DeadlinesQuiet(s) && s.deadlinesQuiet.count != 0) {
        Broken("deadlinesQuiet follows the steps' quiet times");
    }
    for (int slot = ats::kSoundTractionOff; slot <= ats::kSoundLastSequence; ++slot) {
        // The slots checked lie in two runs. Just past the tone's release the loop jumps to the
        // first sequence slot, so OneShotIndex is not asked about the gap between them.
        if (slot == ats::kSoundToneRelease + 1) slot = ats::kSoundFirstSequence;
        const std::int32_t idle = s.sounds.idle[ats::OneShotIndex(slot)];
        if (idle != ats::kSoundContinue &&
            !(slot == ats::kSoundToneAttack && idle == ats::kSoundStop)) {
            Broken("a slot with no command carries continue, or the tone's held stop");
        }
    }
    if (s.sounds.sendsIn > ats::kSendsOnNextFrame)
        Broken("the run is sent on the next frame at most");
    if (s.overspeedFrom != ats::OverspeedFrom(s.speedLimit, s.atsPowered)) {
        Broken("overspeedFrom follows speedLimit and atsPowered");
    }
    if (GetPluginVersion() != 0x20000) Broken("version 0x20000");
}

// Fills both arrays before a frame. A slot that still holds it afterwards counts as unwritten, so
// the check relies on the plug-in not sending this value itself.
constexpr std::int32_t kMarker = 0x5EEDF00D;

// The slots the README promises vehicle authors, written out apart from the frame cycle's own.
bool PanelWritten(int slot) { return slot <= 5 || (slot >= 8 && slot <= 11); }
// The last run is 15 slots long, one for each sequence position from 11 to 25.
bool SoundWritten(int slot) {
    return slot <= 1 || (slot >= 7 && slot <= 12) || (slot >= 100 && slot <= 114);
}

void Frame(Input& in) {
    std::int32_t panel[ats::kHostArraySize], sound[ats::kHostArraySize];
    for (int i = 0; i < ats::kHostArraySize; ++i) panel[i] = sound[i] = kMarker;
    ats::VehicleState vehicle{};
    // Speed and time are drawn afresh for each frame, so the clock may jump or run backwards,
    // which also reaches the tone's taking back of its stop. The other vehicle fields stay 0.
    vehicle.speed = in.Float();
    vehicle.time = in.Int();
    const ats::HandleCommand c = Elapse(vehicle, panel, sound);
    if (c.constantSpeed != 0) Broken("the fourth handle field is 0");
    for (int i = 0; i < ats::kHostArraySize; ++i) {
        // Comparing the two answers catches both errors: panel slot 6 must keep the marker, and
        // slot 9 must have lost it.
        if ((panel[i] != kMarker) != PanelWritten(i))
            Broken("each frame writes exactly the panel slots");
        if ((sound[i] != kMarker) != SoundWritten(i))
            Broken("each frame writes exactly the sound slots");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The plug-in's state is global and outlives this call, so without the reset a result would
    // depend on the inputs run before and a crash might not replay.
    ats::RestoreLoadValues();
    Input in(data, size);
    while (in.More()) {
        // Nothing enforces the simulator's order: a frame may come before Load or after Dispose,
        // and the checks must hold all the same. Each round uses up at least this byte, so the
        // loop ends.
        switch (in.Byte() % 18) {
            case 0:
                Load();
                break;
            case 1:
                Dispose();
                break;
            case 2:
                // Inside braces the reads run from left to right, so the same bytes fill the same
                // fields with every compiler. Plain function arguments would not promise that.
                SetVehicleSpec({in.Int(), in.Int(), in.Int(), in.Int(), in.Int()});
                break;
            case 3:
                Initialize(in.Int());
                break;
            case 4:
                SetPower(in.Int());
                break;
            case 5:
                SetBrake(in.Int());
                break;
            case 6:
                SetReverser(in.Int());
                break;
            case 7:
                // A first byte below 200 takes the next one modulo 12, so at least 200 in 256
                // presses use keys 0 to 11. The others may pass any 32-bit code.
                KeyDown(in.Byte() < 200 ? in.Byte() % 12 : in.Int());
                break;
            case 8:
                KeyUp(in.Byte() < 200 ? in.Byte() % 12 : in.Int());
                break;
            case 9:
                HornBlow(in.Int());
                break;
            case 10:
                DoorOpen();
                break;
            case 11:
                DoorClose();
                break;
            case 12:
                SetSignal(in.Int());
                break;
            case 13:
                SetBeaconData({in.Int(), in.Int(), in.Float(), in.Int()});
                break;
            case 14:
                (void)GetPluginVersion();
                break;
            // Remainders 15, 16 and 17 all land here, giving frames about three times the share of
            // any other call.
            default:
                Frame(in);
                break;  // frames come most often, as in the simulator
        }
        // Checking after each call stops at the one that broke a rule, before later calls can hide
        // it.
        CheckState();
    }
    return 0;
}
