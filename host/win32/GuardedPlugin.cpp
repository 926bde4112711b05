/*
 * Runs a plug-in's exports through GuardedCall and GuardedElapse and turns whatever goes wrong
 * into a PluginFault that names the call. Open has to succeed first, as it fills the table of
 * export addresses that the calls go through. Calls other than Elapse pass through Call, which
 * verifies the host's memory after each one; Elapse checks only faults and the stack on every
 * frame and leaves the memory to a countdown. Damage can therefore surface some frames after it
 * was done, which is why the messages name a range of calls. The outcome record is shared by all
 * calls, so they must stay on one thread and not nest.
 */
#include "host/win32/GuardedPlugin.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/win32/CallProbe.h"
#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"
#include "host/win32/GuardedCall.h"
#include "host/win32/HandlerWatch.h"
#include "host/win32/RecordCopies.h"

namespace atshost {

namespace {

// A run looks at nothing of a call but its result, its stack and its faults.
constexpr CallSettings kRunCall = [] {
    // The control words and the fill stay 0: GuardedCall ignores lean as soon as one of them is
    // set.
    CallSettings settings;
    settings.lean = true;
    return settings;
}();

// The outcome of each run call, kept from call to call: the calls of a process follow one
// another on one thread, and a fresh outcome per frame would clear its whole record each time.
CallOutcome runOutcome;

// Elapse copies this many bytes in both directions, so arrays handed to it must have the full
// kHostArraySize elements.
constexpr std::size_t kArrayBytes = sizeof(std::int32_t) * ats::kHostArraySize;

}  // namespace

// Resolves every export even after one is missing, so that the error lists them all. With
// anyExports a partial set is accepted, and calling an absent export throws later.
bool GuardedPlugin::Open(std::string& error, bool anyExports) {
    anyExports_ = anyExports;
    module_ = LoadPluginModule(path_, error);  // timed by the supervisor as a call
    if (module_ == nullptr) return false;
    std::string missing;
    missing_ = 0;
    for (int i = 0; i < kExportCount; ++i) {
        fn_[i] = reinterpret_cast<const void*>(
            GetProcAddress(static_cast<HMODULE>(module_), kExportNames[i]));
        if (fn_[i] != nullptr) continue;
        missing += std::string(missing.empty() ? "" : ", ") + kExportNames[i];
        // Bit i stands for kExportNames[i]: exports 0 and 3 missing give 0x9. Reload compares the
        // whole mask, so a different set of the same size is noticed too.
        missing_ |= 1u << i;
    }
    if (!missing.empty() && !anyExports) {
        return (error = path_ + ": missing exports: " + missing, false);
    }
    return true;
}

void GuardedPlugin::Load() { Call(kLoad, nullptr, "Load()"); }
void GuardedPlugin::Dispose() { Call(kDispose, nullptr, "Dispose()"); }
std::int32_t GuardedPlugin::GetPluginVersion() {
    // Call returns the raw EAX; the cast gives a negative version its sign back.
    return static_cast<std::int32_t>(Call(kGetPluginVersion, nullptr, "GetPluginVersion()"));
}
void GuardedPlugin::SetVehicleSpec(const ats::VehicleSpec& spec) {
    Call(kSetVehicleSpec, &spec, "SetVehicleSpec(" + std::to_string(spec.brakeNotches) + ", ...)");
}
void GuardedPlugin::Initialize(std::int32_t v) { Int(kInitialize, "Initialize", v); }
void GuardedPlugin::SetPower(std::int32_t v) { Int(kSetPower, "SetPower", v); }
void GuardedPlugin::SetBrake(std::int32_t v) { Int(kSetBrake, "SetBrake", v); }
void GuardedPlugin::SetReverser(std::int32_t v) { Int(kSetReverser, "SetReverser", v); }
void GuardedPlugin::KeyDown(std::int32_t v) { Int(kKeyDown, "KeyDown", v); }
void GuardedPlugin::KeyUp(std::int32_t v) { Int(kKeyUp, "KeyUp", v); }
void GuardedPlugin::HornBlow(std::int32_t v) { Int(kHornBlow, "HornBlow", v); }
void GuardedPlugin::DoorOpen() { Call(kDoorOpen, nullptr, "DoorOpen()"); }
void GuardedPlugin::DoorClose() { Call(kDoorClose, nullptr, "DoorClose()"); }
void GuardedPlugin::SetSignal(std::int32_t v) { Int(kSetSignal, "SetSignal", v); }
void GuardedPlugin::SetBeaconData(const ats::BeaconData& b) {
    Call(kSetBeaconData, &b, "SetBeaconData(...)");
}

void GuardedPlugin::Reload() {
    // Checked before unloading, so that earlier damage is blamed on the plug-in's calls and not on
    // the reload.
    Verify("the last call");
    // Has to precede FreeLibrary: a handler left registered would point into unmapped code at the
    // next exception.
    RemovePluginHandlers();
    // The detach runs outside GuardedCall, so a fault in it is not taken over here; the bracket
    // only names the call in the status block.
    ChildSide::BeginLoaderCall("FreeLibrary (DllMain detach)");
    FreeLibrary(static_cast<HMODULE>(module_));
    ChildSide::EndCall();
    std::string error;
    // Kept aside because Open starts missing_ afresh. Open also resolves the exports again, since
    // the DLL may load at another address.
    const std::uint32_t missing = missing_;
    if (!Open(error, anyExports_)) throw PluginFault{"reload failed: " + error};
    if (missing_ != missing) throw PluginFault{"reload failed: the DLL's exports changed"};
}

ats::HandleCommand GuardedPlugin::Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                         std::int32_t* sound) {
    if (fn_[kElapse] == nullptr) throw PluginFault{"Elapse: the plug-in has no such export"};
    // Both must be the host's own arrays, which are guarded already and need no copy. If only one
    // is, both go through the copying path below.
    if (panel == home_[0].data() && sound == home_[1].data()) {
        return CallElapse(vehicle, panel, sound);
    }
    // A host that hands over other arrays (a bridge's fresh ones) is followed: the plug-in then
    // sees other addresses too, and a pointer it kept goes stale as it would there.
    if (panel != lastPanel_ || sound != lastSound_) {
        // Frames with unchanged arrays keep their pair; a change of either address switches to the
        // other. From current_ 0, new arrays X, then X again, then Y use pairs 1, 1 and 0.
        lastPanel_ = panel;
        lastSound_ = sound;
        current_ ^= 1;
    }
    std::int32_t* p = panel_[current_].data();
    std::int32_t* q = sound_[current_].data();
    std::memcpy(p, panel, kArrayBytes);
    std::memcpy(q, sound, kArrayBytes);
    const ats::HandleCommand result = CallElapse(vehicle, p, q);
    // Reached only when the call went well: after a PluginFault the caller's arrays still hold
    // what they held before the frame.
    std::memcpy(panel, p, kArrayBytes);
    std::memcpy(sound, q, kArrayBytes);
    return result;
}

ats::HandleCommand GuardedPlugin::CallElapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                                             std::int32_t* sound) {
    // Starts as zeros, which is what the caller gets if the plug-in writes no result.
    ats::HandleCommand result{};
    if (position_)
        ChildSide::SetPosition(position_->line, static_cast<std::int32_t>(position_->frame));
    CallOutcome& o = runOutcome;
    GuardedElapse(o, fn_[kElapse], &result, vehicle, panel, sound);
    if (o.faulted || !KeptStack(o, kExportArgBytes[kElapse])) ThrowElapse(vehicle, o);
    // Counts down from kVerifyEvery, so the memory checks, which query the protection of several
    // pages, are paid for once in that many frames.
    if (--untilVerify_ == 0) [[unlikely]]
        VerifyAfterFrames(vehicle);
    return result;
}

void GuardedPlugin::VerifyAfterFrames(const ats::VehicleState& vehicle) {
    // Reset before Verify, which may throw: a counter left at 0 would step past it on the next
    // frame and miss the test.
    untilVerify_ = kVerifyEvery;
    char call[96];
    std::snprintf(call, sizeof call, "Elapse(time=%ld, speed=%g)", static_cast<long>(vehicle.time),
                  static_cast<double>(vehicle.speed));
    Verify(std::string(call) + " or one of the " + std::to_string(kVerifyEvery - 1) +
           " frames before it");
}

// Returns the first damage found, worded to follow a call's name, or "" when there is none. The
// thread's block comes first, and checking it also puts it back.
std::string GuardedPlugin::Damage() const {
    if (std::string block; !VerifyFramesThreadBlock(block)) {
        return "damaged its thread's environment block (TEB), which the host's code reads too: " +
               block;
    }
    GuardDamage damage;
    // All six arrays are checked, not just the pair in use, because a stale pointer can reach the
    // others.
    for (const GuardedArray* a :
         {&home_[0], &home_[1], &panel_[0], &panel_[1], &sound_[0], &sound_[1]}) {
        if (a->Verify(damage)) continue;
        const std::string hidden = damage.unprotected
                                       ? " (a handler of the plug-in's that makes a faulting page "
                                         "accessible and goes on, so that no fault shows?)"
                                       : "";
        // An empty slot means that only the protection changed and no written word was found.
        if (damage.slot.empty()) return "made " + damage.how + hidden;
        return "wrote " + damage.slot + ", outside the host's " +
               std::to_string(ats::kHostArraySize) +
               "-element arrays, and no fault stopped it: " + damage.how + hidden;
    }
#if defined(__x86_64__)
    long offset = 0;
    // The offset counts from the record's start: 0 or more is reported as past it, and -8 as 8
    // bytes before it. Frames need this check here because GuardedElapse does not look at the
    // canaries itself.
    if (!RecordIntact(RecordCopy::kVehicle, sizeof(ats::VehicleState), offset)) {
        const std::string record = RecordName(RecordCopy::kVehicle, sizeof(ats::VehicleState));
        return offset >= 0 ? "wrote past " + record + " (a copy on the host's stack), at byte " +
                                 std::to_string(offset) + " of it"
                           : "wrote " + std::to_string(-offset) + " bytes before " + record +
                                 " (a copy on the host's stack)";
    }
#endif
    return "";
}

void GuardedPlugin::Verify(const std::string& after) {
    // Done before the checks so that a throw cannot skip it. The unhandled-exception filter is one
    // per process, a plug-in can replace it, and RescueGuardedCall depends on it.
    ChildSide::ReclaimUnhandledFilter();
    const std::string damage = Damage();
    if (!damage.empty()) throw PluginFault{after + " " + damage};
}

// Covers the frames since the last countdown check, which nothing else would look at. It returns
// the text instead of throwing.
std::string GuardedPlugin::VerifyAtEnd() {
    ChildSide::ReclaimUnhandledFilter();
    const std::string damage = Damage();
    if (damage.empty()) return "";
    return "a call of the run's (one of the last " + std::to_string(kVerifyEvery) +
           " frames, or a call after them) " + damage;
}

// Named in full only when something went wrong: a frame must stay cheap.
void GuardedPlugin::ThrowElapse(const ats::VehicleState& vehicle, const CallOutcome& o) const {
    char call[96];
    std::snprintf(call, sizeof call, "Elapse(time=%ld, speed=%g)", static_cast<long>(vehicle.time),
                  static_cast<double>(vehicle.speed));
    Throw(kElapse, call, o);
}

void GuardedPlugin::Int(int index, const char* name, std::int32_t v) {
    // Passes the address of the parameter, which outlives the call. SetPower with 5 is named
    // "SetPower(5)".
    Call(index, &v, std::string(name) + "(" + std::to_string(v) + ")");
}

std::uint32_t GuardedPlugin::Call(int index, const void* args, const std::string& call) {
    // The host profile calls none that is missing; a call of one would jump to address 0.
    if (fn_[index] == nullptr) throw PluginFault{call + ": the plug-in has no such export"};
    // kNoIndex takes the place of the frame number, as this call belongs to a line but to no
    // frame.
    if (position_) ChildSide::SetPosition(position_->line, kNoIndex);
    CallOutcome& o = runOutcome;
    GuardedCall(o, fn_[index], args, kExportArgBytes[index], call.c_str(), kRunCall);
    // These three concern this call alone and are tested before Verify, whose findings may stem
    // from earlier frames.
    if (o.faulted || !KeptStack(o, kExportArgBytes[index]) || o.recordWritten) {
        Throw(index, call, o);
    }
    Verify(call + " (or a frame before it)");
    return o.r.eax;
}

// Throws on every path, and the order matters: block damage is stored as a fault but has no
// instruction address, so it goes first. A written record is told before a stack mistake, and what
// is left after those is a fault of the processor.
void GuardedPlugin::Throw(int index, const std::string& call, const CallOutcome& o) const {
    if (o.faulted && o.fault.code == kThreadBlockDamaged) {
        throw PluginFault{call + " " + DescribeFault(o.fault)};
    }
    if (!o.faulted && o.recordWritten) {
        throw PluginFault{
            call + " wrote " +
            (o.recordOffset >= 0
                 ? "past " + o.recordName + " (a copy on the host's stack), at byte " +
                       std::to_string(o.recordOffset) + " of it"
                 : std::to_string(-o.recordOffset) + " bytes before " + o.recordName)};
    }
    // With no fault and no written record, the stack is the only reason left for coming here.
    if (!o.faulted) {
        throw PluginFault{call + " faulted: " + StackMistake(o, kExportArgBytes[index])};
    }
    std::string what = DescribeFault(o.fault);
    long long slot = 0;
    const char* verb = o.fault.write ? "writing" : "reading";
    // Only past the end: the arrays lie against their end, so a fault before the start is not
    // the plug-in running off the array.
    const auto past = [&](const GuardedArray& a, const GuardedArray& b, const GuardedArray& c) {
        for (const GuardedArray* array : {&a, &b, &c}) {
            // Index also accepts addresses inside the array and before it, hence the comparison
            // with size. With 256 elements, an access 8 bytes past the end gives slot 258. The
            // search stops at the first match, so slot belongs to that array. Faults other than
            // access violations leave dataAddress 0, which lies in none of them.
            if (array->Index(o.fault.dataAddress, slot) && slot >= array->size()) return true;
        }
        return false;
    };
    if (past(home_[0], panel_[0], panel_[1])) {
        what += std::string(": ") + verb + " panel[" + std::to_string(slot) +
                "], past the end of the host's " + std::to_string(ats::kHostArraySize) +
                "-element panel array";
    } else if (past(home_[1], sound_[0], sound_[1])) {
        what += std::string(": ") + verb + " sound[" + std::to_string(slot) +
                "], past the end of the host's " + std::to_string(ats::kHostArraySize) +
                "-element sound array";
    }
    throw PluginFault{call + " faulted: " + what};
}

}  // namespace atshost
