/*
 * Tests a plug-in DLL and reports the results as PASS, FAIL or WARN rows. Validate, in the parent
 * process, inspects the file itself, then has a Supervisor run ValidateChild in a child process,
 * where the plug-in is loaded and called. There Validation runs its families of checks in a fixed
 * order through one Harness, which makes the calls and gathers what the frames wrote; the last
 * family reads what the earlier ones left in it. Rows travel up as tab-separated messages. When a
 * child ends early, the parent fails the family it was in and starts another child at the next.
 */
#include "host/win32/Validate.h"

#include <windows.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/ExitStatus.h"
#include "host/Files.h"
#include "host/Run.h"
#include "host/win32/CallProbe.h"
#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"
#include "host/win32/GuardedCall.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/PeFile.h"
#include "host/win32/Supervisor.h"

namespace atshost {

namespace {

// The size is also written out as plain numbers, in the messages that speak of 256 elements and in
// the limit of 255 in ParseSlots, so a change here has to reach those too.
constexpr int kSlots = ats::kHostArraySize;
// The default for --timeout, handed to the Supervisor in milliseconds.
constexpr DWORD kHangMs = 3000;
constexpr int kRandomCalls = 20000;
// Crashes in the random calls beyond this many are still counted in the closing row, but get no
// row of their own.
constexpr int kMostFaultsReported = 8;
constexpr std::int32_t kMarker = kUnwrittenMarker;  // the same marker as atshost run's
// The two ends of the range are inputs for the random calls: counters and clocks in a plug-in tend
// to overflow there.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// ---------------------------------------------------------------------------------------------
// The report.

struct Check {
    // Compared as text by Count and printed as it is in the JSON report, so the spelling matters.
    std::string status;  // PASS, FAIL or WARN
    std::string name;
    std::string detail;
};

// Works on both sides of the process boundary: in the child a row is only sent, in the parent it
// is stored and printed. Counts therefore mean something only in the parent.
struct Report {
    std::vector<Check> checks;
    void Add(const char* status, const std::string& name, const std::string& detail) {
        if (ChildSide::Attached()) {
            // The parent splits this message at its tabs and takes a row only when it finds
            // exactly four fields, so neither the name nor the detail may contain a tab.
            ChildSide::Send(std::string("row\t") + status + "\t" + name + "\t" + detail);
            return;
        }
        checks.push_back({status, name, detail});
        std::printf("%-4s  %s: %s\n", status, name.c_str(), detail.c_str());
        // Flushed per row, so that the rows so far are visible while a long family is still
        // running, also when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    void Pass(const std::string& n, const std::string& d) { Add("PASS", n, d); }
    void Fail(const std::string& n, const std::string& d) { Add("FAIL", n, d); }
    void Warn(const std::string& n, const std::string& d) { Add("WARN", n, d); }
    int Count(const char* status) const {
        int n = 0;
        for (const Check& c : checks) n += c.status == status;
        return n;
    }
};

std::string Json(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because a signed char would make bytes from 0x80 up negative and send them into
    // the control character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Speed(float v) {
    char text[32];
    // Nine significant digits tell any two floats apart: the float just below 132 prints as
    // 131.999985 and not as 132, so a reported call can be repeated with the same speed.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

using Outcome = CallOutcome;

Outcome Probe(const void* fn, const void* args, std::uint32_t bytes, const std::string& what) {
    return GuardedCall(fn, args, bytes, what);
}

// ---------------------------------------------------------------------------------------------
// The host's arrays, each ending right at an inaccessible page.

struct GuardedArray {
    // The first of kSlots elements; the element after the last would lie on the inaccessible page.
    std::int32_t* data = nullptr;
    GuardedArray() {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        const DWORD page = si.dwPageSize;
        auto* base = static_cast<BYTE*>(
            VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
        // Places the array at the end of the first page: with 256 elements it starts 1024 bytes
        // before the boundary, and touching element 256 faults at once instead of silently hitting
        // neighbouring memory.
        data = reinterpret_cast<std::int32_t*>(base + page - kSlots * sizeof(std::int32_t));
    }
    // The slot an address falls on, counted from the array's start, if it lies past its end.
    bool PastEnd(std::uint32_t address, long& slot) const {
        // Addresses are handled as 32-bit numbers, which fits the 32-bit process that a 32-bit
        // plug-in has to be loaded into.
        const std::uint32_t end = reinterpret_cast<std::uint32_t>(data + kSlots);
        // Only the 4096 bytes after the array count as running past it; a fault further away is
        // reported by its bare address.
        if (address < end || address >= end + 4096) return false;
        // An address 8 bytes past the end gives (1024 + 8) / 4 = slot 258. The division rounds
        // down, so an address inside an element names that element.
        slot = static_cast<long>((address - reinterpret_cast<std::uint32_t>(data)) / 4);
        return true;
    }
};

// ---------------------------------------------------------------------------------------------
// The plug-in under test.

struct SlotList {
    // Tells a list that was given but is empty, where any write is undeclared, from no list at
    // all, where the check is left out.
    bool given = false;
    std::set<int> slots;
};

// Owns the loaded module and makes the calls into it. What the frames show (hash, first
// mismatches, counts) gathers in the public members and survives a reload, so that the checks can
// judge it later.
class Harness {
  public:
    explicit Harness(std::string path) : path_(std::move(path)) {}
    ~Harness() { Unload(); }

    bool LoadDll(std::string& error) {
        // DllMain runs plug-in code inside LoadLibrary, so the load is bracketed as a call of its
        // own, under a name that says which step it was.
        ChildSide::BeginCall("LoadLibrary (DllMain attach)");
        module_ = static_cast<HMODULE>(LoadPluginModule(path_, error));
        ChildSide::EndCall();
        if (module_ == nullptr) return false;
        for (int i = 0; i < kExportCount; ++i) {
            // A missing export leaves null here, which is what Has tests and what makes Call skip
            // it. Addresses are looked up again after each load, since the module may land
            // elsewhere.
            fn_[i] = reinterpret_cast<const void*>(GetProcAddress(module_, kExportNames[i]));
        }
        return true;
    }
    // Does nothing when no module is loaded, so Fresh and the destructor can call it in any state.
    void Unload() {
        if (module_ == nullptr) return;
        ChildSide::BeginCall("FreeLibrary (DllMain detach)");
        FreeLibrary(module_);
        ChildSide::EndCall();
        module_ = nullptr;
    }
    // Gives the plug-in its initial globals again. The unload has to come first: Windows counts
    // references to a module, and loading one that is still loaded would return the same copy with
    // its state kept. Returns false when the reload fails.
    bool Fresh() {
        Unload();
        std::string error;
        return LoadDll(error);
    }
    bool Has(int i) const { return fn_[i] != nullptr; }
    const void* Fn(int i) const { return fn_[i]; }

    // One call by export index with its argument area; a missing export is simply not called.
    Outcome Call(int i, const void* args, const std::string& what) {
        if (!Has(i)) return {};
        Outcome o = Probe(fn_[i], args, kExportArgBytes[i], what);
        // Compared only after a normal return, since a call that crashed never reached its own
        // return instruction.
        if (!o.faulted && o.r.bytesRemoved != kExportArgBytes[i]) ++stackMismatches_;
        return o;
    }
    // For exports that take one 4-byte argument: the local v itself serves as the argument area,
    // and it lives until the call is over.
    Outcome Int(int i, std::int32_t v) {
        return Call(i, &v, std::string(kExportNames[i]) + "(" + std::to_string(v) + ")");
    }
    // For exports without arguments only, as there is no argument area behind the null pointer.
    Outcome Void(int i) { return Call(i, nullptr, std::string(kExportNames[i]) + "()"); }

    // A frame with the guarded arrays filled with the marker, so that the frame's writes show.
    Outcome Frame(std::int32_t time, float speed) {
        for (int k = 0; k < kSlots; ++k) panel_.data[k] = sound_.data[k] = kMarker;
        atshost::ElapseArguments args{};
        ats::HandleCommand result{};
        // The result goes through a hidden pointer that comes with the arguments, so the caller
        // provides the storage, and the plug-in should hand the same address back in EAX.
        args.result = &result;
        args.vehicle.speed = speed;
        args.vehicle.time = time;
        args.panel = panel_.data;
        args.sound = sound_.data;
        const std::string what =
            "Elapse(time=" + std::to_string(time) + ", speed=" + Speed(speed) + ")";
        Outcome o = Call(kElapse, &args, what);
        // When Elapse is missing nothing ran, and the arrays still hold only the marker; going on
        // would count a frame that never happened and fold it into the hash.
        if (o.faulted || !Has(kElapse)) return o;
        ++frames_;
        // Only the first deviation is kept, here and in the checks below, so that the report shows
        // where the trouble began and not its last repetition.
        if (o.r.eax != reinterpret_cast<std::uint32_t>(&result) && elapseResult_.empty()) {
            elapseResult_ = "returned " + Hex(o.r.eax) + " instead of its result address " +
                            Hex(reinterpret_cast<std::uint32_t>(&result));
        }
        // The hash runs on over all frames and covers the result and both whole arrays, so a
        // difference in any one frame changes the final value. The determinism check compares two
        // such values.
        hash_ = Mix(hash_, &result, sizeof result);
        hash_ = Mix(hash_, panel_.data, kSlots * 4);
        hash_ = Mix(hash_, sound_.data, kSlots * 4);
        for (int k = 0; k < kSlots; ++k) {
            const std::int32_t v = sound_.data[k];
            // The marker is let through because it means that the plug-in left the slot alone.
            if (v != kMarker && v != -10000 && v != 0 && v != 1 && v != 2 && badSound_.empty()) {
                badSound_ =
                    "sound[" + std::to_string(k) + "] = " + std::to_string(v) + " after " + what;
            }
        }
        CheckDeclared(panelDeclared, panel_.data, "panel", what, panelMismatch_);
        CheckDeclared(soundDeclared, sound_.data, "sound", what, soundMismatch_);
        return o;
    }

    // Describes a fault, naming the array and slot when the plug-in ran past the host's arrays.
    std::string Describe(const Outcome& o) const {
        std::string text =
            o.call + " crashed: " + FaultName(o.fault.code) + " at " + CodeAddress(o.fault.address);
        // Set by PastEnd only when it returns true, so it is read only inside those branches.
        long slot = 0;
        if (o.fault.code == EXCEPTION_ACCESS_VIOLATION) {
            const char* verb = o.fault.write ? "writing" : "reading";
            if (panel_.PastEnd(o.fault.dataAddress, slot)) {
                // Survived and Robustness search for the words "past the end" to recognise a
                // bounds fault, so this wording and that of the sound branch must keep them.
                text += std::string(", ") + verb + " panel[" + std::to_string(slot) +
                        "], past the end of the host's 256-element panel array";
            } else if (sound_.PastEnd(o.fault.dataAddress, slot)) {
                text += std::string(", ") + verb + " sound[" + std::to_string(slot) +
                        "], past the end of the host's 256-element sound array";
            } else {
                text += std::string(", ") + verb + " " + Hex(o.fault.dataAddress);
            }
        }
        return text;
    }

    // Folds bytes into the hash by xor and multiply, as FNV-1a does. Each step depends on the one
    // before, so the same bytes in another order give another value.
    static std::uint64_t Mix(std::uint64_t h, const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }

    SlotList panelDeclared, soundDeclared;
    // Lifecycle sets this same starting value again before each of the two runs it compares; the
    // two places must agree only in that both runs start alike.
    std::uint64_t hash_ = 1469598103934665603ull;
    int frames_ = 0;
    int stackMismatches_ = 0;
    std::string elapseResult_, badSound_, panelMismatch_, soundMismatch_;
    // One text for each fault on a guard page, filled by Survived and Robustness. Outputs decides
    // the array bounds check by it.
    std::vector<std::string> boundsFaults_;

  private:
    // Compares the slots written in one frame with the declared ones, in both directions, and
    // keeps the first mismatch. With 0 and 1 declared and 1 and 2 written, it notes 2 as
    // undeclared and 0 as unwritten.
    static void CheckDeclared(const SlotList& list, const std::int32_t* a, const char* name,
                              const std::string& what, std::string& first) {
        if (!list.given || !first.empty()) return;
        std::string extra, missing;
        for (int k = 0; k < kSlots; ++k) {
            // A slot that the plug-in sets to the marker's own value cannot be told from an
            // untouched one, and counts as unwritten.
            const bool written = a[k] != kMarker;
            const bool declared = list.slots.count(k) != 0;
            if (written && !declared) extra += " " + std::to_string(k);
            if (!written && declared) missing += " " + std::to_string(k);
        }
        if (extra.empty() && missing.empty()) return;
        first = what + ":";
        if (!extra.empty()) first += std::string(" writes undeclared ") + name + " slots" + extra;
        if (!missing.empty())
            first += std::string(" leaves declared ") + name + " slots" + missing + " unwritten";
    }

    std::string path_;
    HMODULE module_ = nullptr;
    const void* fn_[kExportCount] = {};
    GuardedArray panel_, sound_;
};

// ---------------------------------------------------------------------------------------------
// The checks.

class Validation {
  public:
    // decorated: what the file's export table shows in place of missing plain names, if anything.
    Validation(Report& report, Harness& h, std::uint64_t seed, std::string decorated)
        : decorated_(std::move(decorated)), r_(report), h_(h), seed_(seed) {}

    // The families of checks in their order; the child runs those from first on.
    static constexpr const char* kFamilies[] = {"exports", "convention", "lifecycle", "robustness",
                                                "outputs"};
    // Runs the families from first to the last, in the order of kFamilies. The two lists must stay
    // parallel: the parent gets only an index from here and looks up the name in kFamilies.
    void Run(int first) {
        void (Validation::*const run[])() = {&Validation::Exports, &Validation::Convention,
                                             &Validation::Lifecycle, &Validation::Robustness,
                                             &Validation::Outputs};
        for (int i = first; i < static_cast<int>(std::size(run)); ++i) {
            ChildSide::SetLabel(std::to_string(i));
            // Sent before the family starts, so that the parent knows which one was running if
            // this process ends or hangs in the middle of it.
            ChildSide::Send("family\t" + std::to_string(i));
            (this->*run[i])();
        }
    }

  private:
    // A fault fails its check and the plug-in is loaded afresh for what follows.
    bool Survived(const Outcome& o, const std::string& check) {
        // Returns true after a normal return, and the caller may go on with the same sequence.
        // After false the module has been reloaded and its state is gone, so callers break off
        // their sequence or start a new one.
        if (!o.faulted) return true;
        const std::string text = h_.Describe(o);
        if (text.find("past the end") != std::string::npos) h_.boundsFaults_.push_back(text);
        r_.Fail(check, text);
        h_.Fresh();
        return false;
    }

    // Missing exports fail one row together, with the decorated names found in the file as a hint.
    // The version is asked for only when its export exists.
    void Exports() {
        std::string missing;
        for (int i = 0; i < kExportCount; ++i) {
            if (!h_.Has(i)) missing += std::string(missing.empty() ? "" : ", ") + kExportNames[i];
        }
        if (missing.empty()) {
            r_.Pass("exports", "all sixteen present under their plain names");
        } else {
            r_.Fail("exports", "missing: " + missing + decorated_);
        }
        if (!h_.Has(kGetPluginVersion)) return;
        const Outcome o = h_.Void(kGetPluginVersion);
        if (!Survived(o, "interface version")) return;
        if (o.r.eax == 0x20000) {
            r_.Pass("interface version", "GetPluginVersion returns 0x20000");
        } else {
            r_.Fail("interface version", "GetPluginVersion returns " + Hex(o.r.eax) +
                                             ", the simulator expects 0x00020000");
        }
    }

    // Calls each export once and looks at what it did to the stack and the registers. Deviations
    // are collected over the whole loop, so each property gets a single row that lists the exports
    // at fault.
    void Convention() {
        std::string wrong, clobbered;
        for (int i = 0; i < kExportCount; ++i) {
            if (!h_.Has(i)) continue;
            Outcome o;
            const std::string call = std::string(kExportNames[i]) + "(...)";
            if (i == kElapse) {
                // Elapse needs real pointers for its result and arrays, which a block of zeros
                // would leave null, so it goes through Frame, and on a fresh load because the
                // exports called before it may have changed the plug-in's state.
                h_.Fresh();
                o = h_.Frame(0, 0.0f);
            } else {
                // Thirty-two zero bytes serve as the argument area for the other exports; an
                // export taking more than that would need a larger block.
                std::uint32_t zeros[8] = {};
                o = h_.Call(i, zeros, call);
            }
            // The crash already has its row from Survived and the plug-in is loaded again, so the
            // loop goes on with the next export.
            if (!Survived(o, "calling convention")) continue;
            if (o.r.bytesRemoved != kExportArgBytes[i]) {
                wrong += std::string(wrong.empty() ? "" : "; ") + kExportNames[i] + " removes " +
                         std::to_string(static_cast<std::int32_t>(o.r.bytesRemoved)) +
                         " bytes, expected " + std::to_string(kExportArgBytes[i]);
            }
            if (!KeptRegisters(o.r)) {
                clobbered +=
                    std::string(clobbered.empty() ? "" : "; ") + kExportNames[i] + " changes";
                // Under __stdcall these four registers belong to the caller. Each is compared with
                // its probe value, so the row names exactly the ones that came back changed.
                if (o.r.ebx != kProbeEbx) clobbered += " EBX";
                if (o.r.esi != kProbeEsi) clobbered += " ESI";
                if (o.r.edi != kProbeEdi) clobbered += " EDI";
                if (o.r.ebp != kProbeEbp) clobbered += " EBP";
            }
        }
        if (wrong.empty()) {
            r_.Pass("stack bytes", "every export removes exactly its argument bytes (__stdcall)");
        } else {
            r_.Fail("stack bytes", wrong + " (exports must be __stdcall)");
        }
        if (clobbered.empty()) {
            r_.Pass("registers", "EBX, ESI, EDI and EBP are preserved across every call");
        } else {
            r_.Fail("registers", clobbered);
        }
        if (!h_.Has(kElapse)) return;
        // Filled by Frame, so it covers every frame run so far in this process, not just the one
        // above.
        if (h_.elapseResult_.empty()) {
            r_.Pass("Elapse result", "Elapse returns the address of its result area");
        } else {
            r_.Fail("Elapse result", "Elapse " + h_.elapseResult_);
        }
    }

    // The host's calling order: one run, events between frames, a restart, the end.
    bool HostOrder() {
        const char* check = "calling order";
        Outcome o;
        // Passed by value: the structure's own bytes are the argument area, not a pointer to it.
        ats::VehicleSpec spec{8, 5, 4, 7, 10};
        ats::BeaconData beacon{1, 0, 100.0f, 0};
        // Every step stops the sequence at the first crash, because Survived has then loaded a new
        // copy that has seen none of the earlier calls.
        if (!Survived(o = h_.Void(kLoad), check)) return false;
        if (!Survived(o = h_.Call(kSetVehicleSpec, &spec, "SetVehicleSpec(8, ...)"), check)) {
            return false;
        }
        if (!Survived(o = h_.Int(kInitialize, 0), check)) return false;
        std::int32_t t = 0;
        const std::int32_t keys[] = {9, 10, 0, 1, 2, 7, 8};
        // The clock advances 16 ms a frame and the speed rises by 0.25 a frame, from 0 to 149.75.
        // All inputs are fixed, which the determinism check relies on when it runs this sequence
        // twice.
        for (int frame = 0; frame < 600; ++frame, t += 16) {
            if (!Survived(o = h_.Frame(t, frame * 0.25f), check)) return false;
            // Frames 10, 60, 110 and so on up to 560 press and release one key each; the seven
            // keys come round again from frame 360.
            if (frame % 50 == 10) {
                const std::int32_t key = keys[(frame / 50) % 7];
                if (!Survived(o = h_.Int(kKeyDown, key), check)) return false;
                if (!Survived(o = h_.Int(kKeyUp, key), check)) return false;
            }
            if (frame == 20 && !Survived(o = h_.Int(kSetPower, 4), check)) return false;
            if (frame == 30 && !Survived(o = h_.Void(kDoorClose), check)) return false;
            if (frame == 200 && !Survived(o = h_.Void(kDoorOpen), check)) return false;
            if (frame == 250 && !Survived(o = h_.Int(kSetBrake, 3), check)) return false;
            if (frame == 260 && !Survived(o = h_.Int(kSetReverser, -1), check)) return false;
            if (frame == 300 && !Survived(o = h_.Int(kHornBlow, 1), check)) return false;
            if (frame == 310 && !Survived(o = h_.Int(kSetSignal, 2), check)) return false;
            if (frame == 320 &&
                !Survived(o = h_.Call(kSetBeaconData, &beacon, "SetBeaconData(...)"), check)) {
                return false;
            }
            if (frame == 400) {
                if (!Survived(o = h_.Int(kInitialize, 1), check)) return false;
                // The loop still adds its 16 afterwards, so the first frame after the restart runs
                // at time 16.
                t = 0;  // a restart sets the clock back
            }
        }
        return Survived(o = h_.Void(kDispose), check);
    }

    // Each part starts from a fresh load, so that nothing left over from the one before can hide
    // or cause a failure.
    void Lifecycle() {
        h_.Fresh();
        if (HostOrder()) {
            r_.Pass("calling order",
                    "Load, SetVehicleSpec, Initialize, 600 frames with events, a "
                    "restart and Dispose");
        }
        h_.Fresh();
        Outcome o = h_.Frame(1000, 50.0f);
        if (Survived(o, "Elapse before Initialize")) {
            r_.Pass("Elapse before Initialize", "a frame straight after loading returns normally");
        }
        h_.Fresh();
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            // The && stops at the first crash, and ok then ends the loop: the remaining calls
            // would run on a newly loaded copy and prove nothing about repetition.
            ok = Survived(h_.Void(kLoad), "repeated Load and Dispose") &&
                 Survived(h_.Frame(i * 16, 0.0f), "repeated Load and Dispose") &&
                 Survived(h_.Void(kDispose), "repeated Load and Dispose");
        }
        if (ok) r_.Pass("repeated Load and Dispose", "three rounds in one load of the DLL");
        ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            // Unlike the rounds above, each one begins with a new load, which also exercises the
            // attach and detach code in DllMain.
            ok = h_.Fresh() && Survived(h_.Void(kLoad), "unload and reload") &&
                 Survived(h_.Frame(0, 0.0f), "unload and reload") &&
                 Survived(h_.Void(kDispose), "unload and reload");
        }
        if (ok) r_.Pass("unload and reload", "the DLL unloaded and loaded again three times");

        std::uint64_t hashes[2];
        for (std::uint64_t& hash : hashes) {
            h_.Fresh();
            h_.hash_ = 1469598103934665603ull;
            // A crash here has its own row already, and a hash over part of a run is not worth
            // comparing.
            if (!HostOrder()) return;
            hash = h_.hash_;
        }
        if (hashes[0] == hashes[1]) {
            r_.Pass("determinism", "the same calls after two fresh loads give the same outputs");
        } else {
            r_.Fail("determinism", "the same calls after two fresh loads gave different outputs");
        }
    }

    // splitmix64: the same seed replays the same run on any machine.
    std::uint64_t Next() {
        std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Mixes three kinds of values: a third of the draws take a known boundary, a third a small
    // number from -20 to 20, and a third any 32 bits.
    std::int32_t ExtremeInt() {
        static const std::int32_t edges[] = {kIntMin, kIntMin + 1, -10000, -1, 0,  1,  2,  3,
                                             4,       8,           9,      10, 11, 12, 25, 255,
                                             256,     kIntMax - 1, kIntMax};
        switch (Next() % 3) {
            case 0:
                return edges[Next() % (sizeof edges / sizeof edges[0])];
            case 1:
                return static_cast<std::int32_t>(Next() % 41) - 20;
            default:
                return static_cast<std::int32_t>(Next());
        }
    }
    float ExtremeSpeed() {
        static const float edges[] = {std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      FLT_MAX,
                                      -FLT_MAX,
                                      FLT_TRUE_MIN,
                                      -0.0f,
                                      0.0f,
                                      131.99998474121094f,
                                      132.0f,
                                      39.999996185302734f,
                                      40.0f};
        if (Next() % 2 == 0) return edges[Next() % (sizeof edges / sizeof edges[0])];
        // Hundredths from -300.00 to 699.99: 0 gives -300.00 and 45000 gives 150.00.
        return static_cast<float>(static_cast<double>(Next() % 100000) / 100.0 - 300.0);
    }
    // Half of the draws advance the clock by a normal frame; the others jump to an end of the
    // range, to a random time or halfway back to zero. Each result is kept, so the next step
    // starts from it.
    std::int32_t NextTime() {
        switch (Next() % 8) {
            case 0:
                return time_ = kIntMin;
            case 1:
                return time_ = kIntMax;
            case 2:
                return time_ = static_cast<std::int32_t>(Next());
            case 3:
                return time_ = time_ / 2;  // backwards, as on a restart
            default:
                // Added as unsigned because signed overflow is undefined in C++. From the largest
                // value the clock wraps to the smallest plus 15, which is itself a case worth
                // trying.
                time_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(time_) + 16u);
                return time_;
        }
    }

    // Makes random calls without any calling order, each drawn from the seeded generator alone. A
    // crash is recorded and the plug-in reloaded, after which the sequence of draws simply
    // continues.
    void Robustness() {
        rng_ = seed_;
        h_.Fresh();
        int faults = 0;
        for (int n = 0; n < kRandomCalls; ++n) {
            // The eight values past the last export stand for Elapse as well, which gives frames
            // nine chances in each round of the range against one for any other export.
            const int which = static_cast<int>(Next() % (kExportCount + 8));
            Outcome o;
            // Frames come most often, as they do in the simulator.
            if (which >= kExportCount || which == kElapse) {
                // Drawn in a statement of its own: C++ leaves the order in which function
                // arguments are evaluated open, and another order would give another run for the
                // same seed.
                const std::int32_t time = NextTime();
                o = h_.Frame(time, ExtremeSpeed());
            } else if (which == kSetVehicleSpec) {
                // Braces, unlike call parentheses, evaluate their values from left to right, so
                // the draws land in the same fields every time.
                ats::VehicleSpec spec{ExtremeInt(), ExtremeInt(), ExtremeInt(), ExtremeInt(),
                                      ExtremeInt()};
                o = h_.Call(which, &spec,
                            "SetVehicleSpec(" + std::to_string(spec.brakeNotches) + ", ...)");
            } else if (which == kSetBeaconData) {
                // The float gets the bits of an integer, not its value, so NaNs and denormals
                // occur too: -1 becomes a NaN.
                ats::BeaconData b{ExtremeInt(), ExtremeInt(), std::bit_cast<float>(ExtremeInt()),
                                  ExtremeInt()};
                o = h_.Call(which, &b, "SetBeaconData(" + std::to_string(b.type) + ", ...)");
            } else if (kExportArgBytes[which] == 4) {
                o = h_.Int(which, ExtremeInt());
            } else {
                o = h_.Void(which);
            }
            // Handled here and not through Survived, which would write a row for every crash; this
            // way only the first kMostFaultsReported get one.
            if (o.faulted) {
                ++faults;
                const std::string text = h_.Describe(o);
                if (text.find("past the end") != std::string::npos)
                    h_.boundsFaults_.push_back(text);
                if (faults <= kMostFaultsReported)
                    r_.Fail("robustness", text + " (call " + std::to_string(n + 1) + ")");
                h_.Fresh();
            }
        }
        const std::string replay =
            "seed " + std::to_string(seed_) + " (--seed " + std::to_string(seed_) + " replays it)";
        if (faults == 0) {
            r_.Pass("robustness", std::to_string(kRandomCalls) +
                                      " random calls with extreme "
                                      "arguments, no crash; " +
                                      replay);
        } else {
            r_.Fail("robustness", std::to_string(faults) + " of " + std::to_string(kRandomCalls) +
                                      " random calls crashed; " + replay);
        }
    }

    // Makes no calls of its own: it judges what Frame and the fault handling collected in the
    // harness while the earlier families ran in this process.
    void Outputs() {
        if (!h_.Has(kElapse)) return;
        if (h_.boundsFaults_.empty()) {
            r_.Pass("array bounds",
                    "no access past the host's 256-element panel and sound arrays in " +
                        std::to_string(h_.frames_) + " frames");
        } else {
            r_.Fail("array bounds", h_.boundsFaults_.front());
        }
        if (h_.badSound_.empty()) {
            r_.Pass("sound commands", "every sound value written is -10000, 0, 1 or 2");
        } else {
            // Only a warning, since the plug-in stayed within the array and returned normally.
            r_.Warn("sound commands",
                    "a value the simulator does not take as a sound command: " + h_.badSound_);
        }
        if (h_.panelDeclared.given) {
            if (h_.panelMismatch_.empty()) {
                r_.Pass("declared panel slots",
                        "every frame writes exactly the declared panel slots");
            } else {
                r_.Fail("declared panel slots", h_.panelMismatch_);
            }
        }
        if (h_.soundDeclared.given) {
            if (h_.soundMismatch_.empty()) {
                r_.Pass("declared sound slots",
                        "every frame writes exactly the declared sound slots");
            } else {
                r_.Fail("declared sound slots", h_.soundMismatch_);
            }
        }
    }

    std::string decorated_;
    Report& r_;
    Harness& h_;
    std::uint64_t seed_;
    std::uint64_t rng_ = 0;
    std::int32_t time_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The file itself.

bool IsSystemDll(const std::string& lower) {
    static const char* const known[] = {
        "kernel32.dll", "user32.dll", "gdi32.dll",   "advapi32.dll", "shell32.dll",  "ole32.dll",
        "oleaut32.dll", "winmm.dll",  "msvcrt.dll",  "ntdll.dll",    "comctl32.dll", "comdlg32.dll",
        "version.dll",  "ws2_32.dll", "shlwapi.dll", "imm32.dll"};
    for (const char* k : known) {
        if (lower == k) return true;
    }
    // The api-ms-win- names are API sets, which Windows itself maps to its own DLLs, so the prefix
    // is enough. The argument must already be in lower case, as the comparisons are exact.
    return lower.rfind("api-ms-win-", 0) == 0;
}

// Changes only A to Z, independently of the locale, so a DLL name compares the same on every
// machine.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Names like "_Elapse@52" or "Elapse@52" where "Elapse" was expected.
std::string DecoratedInstead(const PeFile& pe) {
    std::string found;
    for (const char* name : kExportNames) {
        bool plain = false;
        std::string decorated;
        for (const std::string& e : pe.exports) {
            if (e == name) plain = true;
            // For "_Elapse@52" this drops the underscore, and the text before the @ is "Elapse".
            // Without an @ the search gives npos and the whole name is compared, so "_Elapse" is
            // recognised too.
            std::string bare = e[0] == '_' ? e.substr(1) : e;
            const std::size_t at = bare.find('@');
            if (bare.substr(0, at) == name && e != name) decorated = e;
        }
        // A decorated name beside the plain one does no harm, so it is mentioned only when the
        // plain one is absent.
        if (!plain && !decorated.empty()) found += (found.empty() ? "" : ", ") + decorated;
    }
    if (found.empty()) return "";
    return "; found decorated names instead: " + found +
           " (export them undecorated, for example with a .def file)";
}

// Checks that need only the file on disk. A FAIL here keeps Validate from starting a child, while
// unusual imports and a missing version resource are just warnings.
void FileChecks(Report& r, const std::string& path, const PeFile& pe) {
    std::string detail = MachineName(pe.machine) + (pe.isDll ? " DLL" : " file");
    // 0x14C is the PE header's machine number for 32-bit x86.
    if (pe.machine == 0x14C && pe.isDll && !pe.is64) {
        r.Pass("file", detail);
    } else if (!pe.isDll) {
        r.Fail("file", detail + ", not a DLL: the simulator loads plug-ins as DLLs");
    } else {
        r.Fail("file", detail + ": the simulator loads only 32-bit x86 plug-ins");
    }
    std::string list, unusual;
    for (const std::string& dll : pe.imports) {
        list += (list.empty() ? "" : ", ") + dll;
        const std::string l = Lower(dll);
        if (IsSystemDll(l)) continue;
        // Debug runtimes carry a d right before the extension: in "msvcp140d.dll" it is the fifth
        // character from the end. The size test keeps that index within the string.
        const bool debug =
            l == "ucrtbased.dll" || ((l.rfind("msvcp", 0) == 0 || l.rfind("msvcr", 0) == 0 ||
                                      l.rfind("vcruntime", 0) == 0) &&
                                     l.size() > 5 && l[l.size() - 5] == 'd');
        unusual += (unusual.empty() ? "" : "; ") + dll +
                   (debug ? ", a debug runtime that players do not have"
                          : ", which a player's machine may not have");
    }
    if (!unusual.empty()) {
        r.Warn("imports", "needs " + unusual);
    } else {
        r.Pass("imports", list.empty() ? "imports nothing" : "only system DLLs: " + list);
    }

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr) {
        r.Warn("version resource", "none: Windows shows no version or description for the file");
        return;
    }
    char version[64];
    // Each 32-bit half packs two numbers of 16 bits: a high part of 0x00010002 prints as 1.2.
    std::snprintf(version, sizeof version, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                  fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                  fixed->dwFileVersionLS & 0xFFFF);
    std::string text = std::string("file version ") + version;
    WORD* translation = nullptr;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translation), &length) &&
        length >= 4) {
        wchar_t key[128];
        for (const wchar_t* item : {L"ProductName", L"FileDescription"}) {
            std::swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0],
                          translation[1], item);
            void* value = nullptr;
            UINT n = 0;
            if (VerQueryValueW(block.data(), key, &value, &n) && value != nullptr) {
                char utf8[512] = {};
                // One byte less than the buffer is offered, and the buffer starts as zeros, so the
                // text stays terminated even when it does not fit.
                WideCharToMultiByte(CP_UTF8, 0, static_cast<wchar_t*>(value), -1, utf8,
                                    sizeof utf8 - 1, nullptr, nullptr);
                text += std::string(item == std::wstring(L"ProductName") ? ", product \""
                                                                         : ", description \"") +
                        utf8 + "\"";
            }
        }
    }
    r.Pass("version resource", text);
}

// Reads a list such as 0-5,8-11 into single slots and adds them to what list already holds, so
// repeating the option joins the lists. An empty text is accepted and declares that no slot is
// written.
bool ParseSlots(const std::string& text, SlotList& list, std::string& error) {
    list.given = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(i, comma - i);
        int a = -1, b = -1;
        char extra;
        // The trailing %c catches leftovers: it must not match, so "3-5x" and "5-" are refused. A
        // single number N becomes the range N to N. An item of -3 parses as a number and is then
        // refused by the range check.
        if (std::sscanf(item.c_str(), "%d-%d%c", &a, &b, &extra) == 2 ||
            (std::sscanf(item.c_str(), "%d%c", &a, &extra) == 1 && (b = a, true))) {
            if (a < 0 || b > 255 || a > b) return (error = "bad slot range '" + item + "'", false);
            for (int s = a; s <= b; ++s) list.slots.insert(s);
        } else {
            return (error = "bad slot list item '" + item + "': expected N or N-M", false);
        }
        i = comma + 1;
    }
    return true;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "atshost validate: %s\n", message.c_str());
    std::fprintf(stderr,
                 "usage: atshost validate PLUGIN.dll [--json FILE] [--seed N] "
                 "[--panel-slots LIST] [--sound-slots LIST] [--timeout MS]\n");
    return kExitUnusable;
}

struct Options {
    std::string path, jsonPath;
    std::uint64_t seed = 1;
    SlotList panel, sound;
    // The index in kFamilies to begin with. Validate adds this option itself when it starts a
    // child.
    int firstFamily = 0;
    // How long the Supervisor is told to wait, in milliseconds; never 0 after ParseOptions has
    // succeeded.
    unsigned long timeoutMs = kHangMs;
};

// Returns kExitSuccess when the command line is usable, else what Usage returned.
int ParseOptions(int argc, char** argv, int first, Options& o) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        // Steps i onto the value, so the loop does not read it again as an option; null when the
        // command line ends there.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--json") {
            const char* v = value();
            if (v == nullptr) return Usage("--json needs a file name");
            o.jsonPath = v;
        } else if (arg == "--seed") {
            const char* v = value();
            char* end = nullptr;
            // The null test comes first, then the comma operator stores the number before *end is
            // looked at. Any rest after the digits, as in 12x, refuses the option.
            if (v == nullptr || (o.seed = std::strtoull(v, &end, 10), *end != '\0')) {
                return Usage("--seed needs a whole number");
            }
        } else if (arg == "--panel-slots" || arg == "--sound-slots") {
            const char* v = value();
            if (v == nullptr) return Usage(arg + " needs a list such as 0-5,8-11");
            if (!ParseSlots(v, arg == "--panel-slots" ? o.panel : o.sound, error)) {
                return Usage(error);
            }
        } else if (arg == "--timeout") {
            const char* v = value();
            char* end = nullptr;
            if (v == nullptr || (o.timeoutMs = std::strtoul(v, &end, 10), *end != '\0') ||
                o.timeoutMs == 0) {
                return Usage("--timeout needs a number of milliseconds");
            }
        } else if (arg == "--first-family") {
            const char* v = value();
            // Without a value it starts at family 0, the whole run.
            o.firstFamily = v == nullptr ? 0 : std::atoi(v);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("unknown option " + arg);
        } else if (o.path.empty()) {
            o.path = arg;
        } else {
            return Usage("one plug-in at a time: " + arg);
        }
    }
    if (o.path.empty()) return Usage("which plug-in?");
    return kExitSuccess;
}

// The child's whole work: load the plug-in and run the families from o.firstFamily on. Its Report
// passes the rows up to the parent.
void ChildJob(void* context) {
    const Options& o = *static_cast<const Options*>(context);
    PeFile pe;
    std::string error;
    // Read again here because the child shares no memory with the parent; it serves only to find
    // decorated export names.
    ReadPeFile(o.path, pe, error);
    Report report;
    Harness harness(o.path);
    // Has to be set before the first frame, as Frame compares each one with these lists.
    harness.panelDeclared = o.panel;
    harness.soundDeclared = o.sound;
    if (!harness.LoadDll(error)) {
        report.Fail("load", error);
        return;
    }
    Validation validation(report, harness, o.seed, DecoratedInstead(pe));
    validation.Run(o.firstFamily);
}

}  // namespace

int ValidateChild(int argc, char** argv) {
    // RunJob gets only this object's address; static storage keeps it valid until the process
    // ends.
    static Options o;
    // The arguments passed on from the parent begin at index 5 here, where Validate finds its own
    // at index 2.
    if (ParseOptions(argc, argv, 5, o) != kExitSuccess) return kExitUnusable;
    ChildSide::RunJob(ChildJob, &o);
}

// Returns kExitUnusable when the options, the plug-in file or the JSON output cannot be used,
// kExitFailed when any row failed, and otherwise kExitSuccess, warnings or not.
int Validate(int argc, char** argv) {
    Options o;
    if (const int usable = ParseOptions(argc, argv, 2, o); usable != kExitSuccess) return usable;

    Report report;
    PeFile pe;
    std::string error;
    if (!ReadPeFile(o.path, pe, error)) {
        std::fprintf(stderr, "atshost validate: %s\n", error.c_str());
        return kExitUnusable;
    }
    std::printf("Validating %s\n", o.path.c_str());
    FileChecks(report, o.path, pe);

    // A file of the wrong kind could not be loaded anyway, so its FAIL row already settles the
    // result.
    if (report.Count("FAIL") == 0) {
        std::vector<std::string> args(argv + 2, argv + argc);
        Supervisor supervisor(o.timeoutMs);
        int family = 0;
        const int families = static_cast<int>(std::size(Validation::kFamilies));
        while (family < families) {
            // Copied from the user's arguments each time, so that only one --first-family is
            // appended however often a child is started again.
            std::vector<std::string> childArgs = args;
            childArgs.push_back("--first-family");
            childArgs.push_back(std::to_string(family));
            if (!supervisor.Start("validate", childArgs, error)) {
                report.Fail("child process", error);
                break;
            }
            std::string message;
            ChildEnd end;
            // Starts at the first family of this child, so that an end before its first message is
            // still charged to the right one.
            int running = family;
            while (supervisor.Next(message, end)) {
                std::vector<std::string> fields;
                std::size_t at = 0;
                for (;;) {
                    const std::size_t tab = message.find('\t', at);
                    // On the last field tab is npos, and the length tab - at becomes so large that
                    // substr simply takes the rest.
                    fields.push_back(message.substr(at, tab - at));
                    if (tab == std::string::npos) break;
                    at = tab + 1;
                }
                if (fields[0] == "family" && fields.size() == 2) {
                    running = std::atoi(fields[1].c_str());
                } else if (fields[0] == "row" && fields.size() == 4) {
                    report.Add(fields[1].c_str(), fields[2], fields[3]);
                }
            }
            // A child that finished has run all the families from its first one on, so none are
            // left.
            if (end.kind == ChildEnd::kFinished) break;
            report.Fail(Validation::kFamilies[running], end.what);
            // Skips the family that ended the child: after a hang in family 2 the next child
            // starts at 3. The index grows each time, so the loop ends.
            family = running + 1;
        }
    }

    const int passed = report.Count("PASS"), failed = report.Count("FAIL"),
              warned = report.Count("WARN");
    std::printf("%d passed, %d failed, %d warnings\n", passed, failed, warned);
    if (!o.jsonPath.empty()) {
        AtomicFile out(o.jsonPath);
        if (out.ok()) {
            std::fprintf(out.get(), "{\n  \"plugin\": %s,\n  \"seed\": %llu,\n  \"checks\": [\n",
                         Json(o.path).c_str(), static_cast<unsigned long long>(o.seed));
            for (std::size_t i = 0; i < report.checks.size(); ++i) {
                const Check& c = report.checks[i];
                std::fprintf(out.get(), "    {\"status\": %s, \"check\": %s, \"detail\": %s}%s\n",
                             Json(c.status).c_str(), Json(c.name).c_str(), Json(c.detail).c_str(),
                             i + 1 < report.checks.size() ? "," : "");
            }
            std::fprintf(out.get(),
                         "  ],\n  \"summary\": {\"pass\": %d, \"fail\": %d, \"warn\": %d}\n}\n",
                         passed, failed, warned);
        }
        // Called even when the file could not be opened, so that both kinds of failure end in the
        // same message and exit code.
        if (!out.Commit()) {
            std::fprintf(stderr, "atshost validate: %s\n", out.error().c_str());
            return kExitUnusable;
        }
    }
    return failed == 0 ? kExitSuccess : kExitFailed;
}

}  // namespace atshost
