// The calling convention the simulator's calls rely on: what each export removes from the stack,
// the registers and machine state it must leave as it found them, its result, and the memory
// around the call that it must not write.
#include <cstdio>
#include <set>

#include "host/commands/validate/Checks.h"
#include "host/commands/validate/Drive.h"
#include "host/text/Counted.h"
#include "host/win32/Faults.h"

namespace atshost::validate {

namespace {

// The x87 control word's exception masks, and the precision and rounding fields, as a program
// starts with them; and MXCSR's masks and modes. The flags (what has happened) are not settings.
constexpr std::uint32_t kMxcsrFlags = 0x3F;
// Bits 0 to 5 are the exception masks and bits 8 to 12 the precision, rounding and infinity
// fields; bits 6 and 7 are left out of the comparison.
constexpr std::uint32_t kX87ControlSettings = 0x1F3F;

std::string Name(int index) { return kExportNames[index]; }

#if defined(__x86_64__)
std::string Hex64(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}
#endif

}  // namespace

// On x86 each export's removed byte count is compared with the size of its arguments, as a
// __stdcall callee must pop exactly those. On x64 there is nothing to compare and the check ends
// as a skip.
void CheckStackBytes(Context& c) {
#if defined(__x86_64__)
    c.Skip(
        "the x64 convention has the caller remove the arguments: no export removes any bytes, "
        "and callee-saved checks that RSP comes back where it was");
#else
    std::set<int> wrong;
    PlayEveryExport(c, [&](int i, const CallOutcome& o) {
        // The insert is reached only for a wrong count, so the set holds just the exports at fault
        // and each is reported at its first bad call.
        if (o.r.bytesRemoved == kExportArgBytes[i] || !wrong.insert(i).second) return;
        // Shown as signed, so that a stack left lower than expected reads as a small negative
        // number: 0xFFFFFFFC appears as -4.
        c.Problem(Name(i) + " removes " +
                      std::to_string(static_cast<std::int32_t>(o.r.bytesRemoved)) +
                      " bytes, expected " + std::to_string(kExportArgBytes[i]),
                  {"",
                   {{"call", o.call},
                    {"seen", std::to_string(static_cast<std::int32_t>(o.r.bytesRemoved))},
                    {"expected", std::to_string(kExportArgBytes[i])}}});
    });
    c.Conclude("every export removes exactly its argument bytes (__stdcall)",
               std::to_string(wrong.size()) +
                   " exports remove the wrong number of bytes "
                   "(exports must be __stdcall)");
#endif
}

#if defined(__x86_64__)
// RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15 hold the probe's markers before each call;
// RSP must come back where it was. The probe makes every call with RSP 16-byte aligned.
void CheckCalleeSaved(Context& c) {
    // Keyed by export and register together: RBX changed by two exports gives two findings, and
    // changed twice by one export gives one.
    std::set<std::pair<int, std::string>> seen;
    auto report = [&](int i, const CallOutcome& o, const std::string& name, const std::string& got,
                      const std::string& expected) {
        if (!seen.insert({i, name}).second) return;
        c.Problem(
            Name(i) + " changes " + name + ": " + expected + " before, " + got + " after",
            {"", {{"call", o.call}, {"register", name}, {"seen", got}, {"expected", expected}}});
    };
    // One misaligned call makes this false for good. It is judged after the play, so that register
    // changes are still collected.
    bool aligned = true;
    PlayEveryExport(c, [&](int i, const CallOutcome& o) {
        aligned = aligned && o.r.callAlignment == 0;
        for (int k = 0; k < kProbeKeptRegisters; ++k) {
            if (o.r.kept.gpr[k] != kProbeMarkers.gpr[k]) {
                report(i, o, kProbeKeptRegisterNames[k], Hex64(o.r.kept.gpr[k]),
                       Hex64(kProbeMarkers.gpr[k]));
            }
        }
        for (int k = 0; k < kProbeKeptXmm; ++k) {
            // Both 64-bit halves are compared, since the x64 convention preserves the full 128
            // bits of these registers.
            const std::uint64_t* got = o.r.kept.xmm[k];
            const std::uint64_t* expected = kProbeMarkers.xmm[k];
            if (got[0] != expected[0] || got[1] != expected[1]) {
                // The high half is printed first and the second "0x" is cut off, so the two halves
                // read as one number with a colon in the middle.
                report(i, o, "XMM" + std::to_string(kProbeFirstKeptXmm + k),
                       Hex64(got[1]) + ":" + Hex64(got[0]).substr(2),
                       Hex64(expected[1]) + ":" + Hex64(expected[0]).substr(2));
            }
        }
        if (o.r.stackMoved != 0) {
            report(i, o, "RSP", "moved by " + std::to_string(o.r.stackMoved) + " bytes",
                   "where it was");
        }
    });
    // A block yields to problems in Conclude, so changed registers still fail the check; without
    // them it becomes a skip rather than a pass.
    if (!aligned) c.Blocked("the probe could not make the calls with a 16-byte aligned stack");
    c.Conclude(
        "RBX, RBP, RDI, RSI, RSP, R12 to R15 and XMM6 to XMM15 are preserved across every "
        "call, each made with the stack 16-byte aligned",
        std::to_string(seen.size()) + " callee-saved registers changed");
}
#else
void CheckCalleeSaved(Context& c) {
    // Pairs each register's name with its field in the probe result and the marker it held before
    // the call, so that one loop serves all four.
    struct Register {
        const char* name;
        std::uint32_t ProbeResult::*field;
        std::uint32_t expected;
    };
    const Register registers[] = {{"EBX", &ProbeResult::ebx, kProbeEbx},
                                  {"ESI", &ProbeResult::esi, kProbeEsi},
                                  {"EDI", &ProbeResult::edi, kProbeEdi},
                                  {"EBP", &ProbeResult::ebp, kProbeEbp}};
    // The set compares the name pointers, not their text. That works because every name comes from
    // the one registers array, which outlives the play.
    std::set<std::pair<int, const char*>> seen;
    PlayEveryExport(c, [&](int i, const CallOutcome& o) {
        for (const Register& r : registers) {
            const std::uint32_t value = o.r.*r.field;
            if (value == r.expected || !seen.insert({i, r.name}).second) continue;
            c.Problem(Name(i) + " changes " + r.name + ": " + Hex(r.expected) + " before, " +
                          Hex(value) + " after",
                      {"",
                       {{"call", o.call},
                        {"register", r.name},
                        {"seen", Hex(value)},
                        {"expected", Hex(r.expected)}}});
        }
    });
    c.Conclude("EBX, ESI, EDI and EBP are preserved across every call",
               std::to_string(seen.size()) + " callee-saved registers changed");
}
#endif

// Compares the state after each call with what the calling convention expects or with what the
// call was given. Each kind of change is reported once per export, with the values of the first
// call that showed it.
void CheckMachineState(Context& c) {
    std::set<std::pair<int, std::string>> seen;
    auto once = [&](int i, const std::string& what, const CallOutcome& o, const std::string& got,
                    const std::string& expected) {
        if (!seen.insert({i, what}).second) return;
        c.Problem(Name(i) + " leaves " + what + ": " + got + ", expected " + expected,
                  {"", {{"call", o.call}, {"state", what}, {"seen", got}, {"expected", expected}}});
    };
    PlayEveryExport(c, [&](int i, const CallOutcome& o) {
        if (o.r.eflags & kDirectionFlag) once(i, "the direction flag set", o, "DF=1", "DF=0");
        // The tag word has two bits for each of the eight x87 registers, and 11 means empty. A
        // value left behind takes up a register that later floating-point code in the host may
        // need.
        if (o.r.x87Tag != kX87TagEmpty) {
            once(i, "values on the x87 stack", o, "tag word " + Hex(o.r.x87Tag),
                 "tag word 0x0000FFFF (empty)");
        }
        // Measured against the control word used for this call, not a fixed value, so the test
        // holds under whatever settings the call was made with.
        if ((o.r.x87Control & kX87ControlSettings) != (o.r.x87ControlUsed & kX87ControlSettings)) {
            once(i, "the x87 control word changed", o, Hex(o.r.x87Control),
                 Hex(o.r.x87ControlUsed));
        }
        // The low six bits are sticky exception flags that ordinary arithmetic sets: an inexact
        // division raises 0x20 and is no finding, while a changed rounding mode is.
        if ((o.r.mxcsr & ~kMxcsrFlags) != (o.r.mxcsrUsed & ~kMxcsrFlags)) {
            once(i, "MXCSR changed", o, Hex(o.r.mxcsr), Hex(o.r.mxcsrUsed));
        }
    });
    c.Conclude(
        "the direction flag clear, the x87 stack empty, the x87 control word and MXCSR "
        "as they were, after every call",
        Counted(seen.size(), "call leaves the machine otherwise than it found it",
                "calls leave the machine otherwise than they found it"));
}

// Plays a single frame on a fresh load and compares the address Elapse returned with that of the
// result record it was to fill.
void CheckElapseResult(Context& c) {
    Harness& h = *c.h;
    FrameOutput out;
    h.Fresh();
    const CallOutcome o = h.Frame(0, 0.0f, &out);
    // Returned must be asked first: after a fault there is no result to compare, and the fault
    // itself has been recorded.
    if (c.Returned(o) && out.returned != out.expected) {
        c.Problem("Elapse returns " + HexAddress(out.returned) + " instead of its result address " +
                      HexAddress(out.expected),
                  {"",
                   {{"call", o.call},
                    {"seen", HexAddress(out.returned)},
                    {"expected", HexAddress(out.expected)}}});
    }
    c.Conclude("Elapse returns the address of its result record",
               "Elapse does not return the address of its result record");
}

// Works in two passes. The first plays every export and looks at the canaries above the arguments
// and at the records passed; the second runs frames of its own to look on both sides of Elapse's
// result record. Both report through the same set, so a place found in the first is not repeated
// in the second.
void CheckCallMemory(Context& c) {
    std::set<std::string> seen;
    std::string first;
    auto report = [&](const std::string& what, const CallOutcome& o, Detail d) {
        // Keyed by the place alone, not the call: two exports that write the same offset give one
        // finding, under the name of the one met first.
        if (!seen.insert(what).second) return;
        d.fields.emplace_back("call", o.call);
        if (first.empty()) first = o.call + " writes " + what;
        c.Problem(o.call + " writes " + what, d);
    };
    // x64: past the copy of a record the host passes by address, which lies in its caller's stack.
    auto record = [&](const CallOutcome& o) {
        // The sign of recordOffset tells the side: 0 or more counts bytes from the start of the
        // record, while -8 is reported as 8 bytes before it.
        if (!o.recordWritten) return;
        const std::string at = std::to_string(o.recordOffset);
        report(o.recordOffset >= 0
                   ? "past " + o.recordName + " (a copy on the host's stack, passed by address), " +
                         "at byte " + at + " of it"
                   : std::to_string(-o.recordOffset) + " bytes before " + o.recordName +
                         " (a copy on the host's stack, passed by address)",
               o, {"", {{"offset", at}, {"record", o.recordName}}});
    };
    PlayEveryExport(c, [&](int i, const CallOutcome& o) {
        record(o);
        if (o.r.canaryHit == 0) return;
#if defined(__x86_64__)
        // The callee owns the 32 bytes of home space above its return address, no more; the
        // offset is from RSP as the callee found it, the return address at [RSP].
        (void)i;
        // canaryHit counts 8-byte slots from 1, and 0 means untouched. Slot 1 lies just past the
        // return address and home space, at [RSP+40], and slot 3 at [RSP+56].
        const std::uint32_t offset =
            kProbeReturnAddressBytes + kProbeHomeBytes + (o.r.canaryHit - 1) * 8;
        report("into its caller's frame at [RSP+" + std::to_string(offset) +
                   "] as it was on entry, past its " + std::to_string(kProbeHomeBytes) +
                   " bytes of home space",
               o, {"", {{"offset", std::to_string(offset)}}});
#else
        // Here the slots are 4 bytes wide and start right after the arguments: for an export with
        // 8 argument bytes, slot 1 is at offset 8 and slot 3 at 16.
        const std::uint32_t offset = kExportArgBytes[i] + (o.r.canaryHit - 1) * 4;
        report("into its caller's frame, " + std::to_string(offset) +
                   " bytes above its first argument (past its " +
                   std::to_string(kExportArgBytes[i]) + " argument bytes)",
               o, {"", {{"offset", std::to_string(offset)}}});
#endif
    });
    Harness& h = *c.h;
    // The second pass needs a plug-in that could be exercised and a load that succeeded; otherwise
    // only the first pass counts.
    if (!c.IsBlocked() && h.Fresh()) {
        FrameOutput out;
        // Four frames, at 0, 16, 32 and 48.
        for (std::int32_t t = 0; t < 64; t += 16) {
            const CallOutcome o = h.Frame(t, 10.0f, &out);
            // After a fault the plug-in has been loaded afresh, so the remaining frames would no
            // longer continue the same run.
            if (!c.Returned(o)) break;
            record(o);
            // The overrun is an index of 4-byte words after the record, negative when there is
            // none: word 0 is byte 16 and word 2 is byte 24.
            if (out.resultOverrun >= 0) {
                report("past Elapse's 16-byte result record, at byte " +
                           std::to_string(16 + 4 * out.resultOverrun) + " of it",
                       o, {"", {{"offset", std::to_string(16 + 4 * out.resultOverrun)}}});
            }
            // Counted backwards from the record, so index 0 is the word directly in front of it: 4
            // bytes before, given as offset -4.
            if (out.resultUnderrun >= 0) {
                report("before Elapse's result record, " +
                           std::to_string(4 * (out.resultUnderrun + 1)) + " bytes before it",
                       o, {"", {{"offset", std::to_string(-4 * (out.resultUnderrun + 1))}}});
            }
        }
    }
    // A single place is named in full, and more are counted with the first as the example. If
    // faults were the only problems, first is empty, but Conclude then puts the first fault in the
    // summary instead.
    c.Conclude(
        "nothing written past any call's arguments, the records passed or Elapse's "
        "result record",
        seen.size() == 1 ? first
                         : "memory of the host's written in " +
                               Counted(seen.size(), "place", "places") + ": " + first +
                               " (and more)");
}

}  // namespace atshost::validate
