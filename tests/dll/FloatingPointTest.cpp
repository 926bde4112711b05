/*
 * Plays one table of awkward speed bit patterns through the plug-in twice, first under the
 * caller's floating-point control words and then with four exceptions unmasked. The first run is
 * checked against expected panel values, the second byte for byte against the first. A vectored
 * handler, installed around both runs, turns a floating-point trap into a named failure and ends
 * the process. The control words are restored before any result is examined.
 */
#include "tests/dll/FloatingPointTest.h"

#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "abi/HostRecords.h"

namespace atstest {

namespace {

// x87 control word: the mask bits of invalid operation, denormal operand, divide by zero and
// overflow. MXCSR: the same four mask bits, and the six sticky flags.
constexpr std::uint16_t kX87Unmask = 0x000F;
constexpr std::uint32_t kMxcsrUnmask = 0x0780;
constexpr std::uint32_t kMxcsrFlags = 0x003F;

struct FpControl {
    std::uint16_t x87;
    std::uint32_t mxcsr;
};

// fnstcw is the non-waiting form, so a pending x87 exception does not fire while the word is being
// read.
FpControl ReadControl() {
    FpControl c{};
    asm volatile("fnstcw %0" : "=m"(c.x87));
    asm volatile("stmxcsr %0" : "=m"(c.mxcsr));
    return c;
}

// Clears pending exceptions first: an unmasked exception already flagged would fire at the next
// floating-point instruction, wherever it is.
void WriteControl(FpControl c) {
    c.mxcsr &= ~kMxcsrFlags;
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(c.x87));
    asm volatile("ldmxcsr %0" : : "m"(c.mxcsr));
}

struct SpeedCase {
    const char* name;
    std::uint32_t bits;
    std::int32_t overspeed;     // panel slot 1 with the ATS powered
    std::int32_t lowSpeedLamp;  // panel slot 9 with notch 3
};

// The speeds are bit patterns so that each NaN and each neighbour of a threshold is exact:
// 0x4303FFFF is one step below 132 (0x43040000), so overspeed goes from 0 to 1 between them. A NaN
// expects 0 in both columns, as an ordered comparison with it is false.
constexpr SpeedCase kSpeeds[] = {
    {"quiet NaN", 0x7FC00000u, 0, 0},
    {"negative quiet NaN", 0xFFC00000u, 0, 0},
    {"signalling NaN", 0x7FA00000u, 0, 0},
    {"negative signalling NaN", 0xFF800001u, 0, 0},
    {"infinity", 0x7F800000u, 1, 0},
    {"negative infinity", 0xFF800000u, 0, 1},
    {"denormal", 0x00000001u, 0, 1},
    {"negative denormal", 0x807FFFFFu, 0, 1},
    {"132", 0x43040000u, 1, 0},
    {"largest float below 132", 0x4303FFFFu, 0, 0},
    {"40", 0x42200000u, 0, 0},
    {"largest float below 40", 0x421FFFFFu, 0, 1},
    {"negative zero", 0x80000000u, 0, 1},
};
constexpr int kSpeedCount = sizeof kSpeeds / sizeof kSpeeds[0];

struct FrameOutput {
    ats::HandleCommand command;
    std::int32_t panel[ats::kHostArraySize];
    std::int32_t sound[ats::kHostArraySize];
};

FrameOutput masked[kSpeedCount];
FrameOutput unmasked[kSpeedCount];
const char* currentFrame = "";

// Runs on the thread that trapped and is handed only the exception, so the frame's name reaches it
// through currentFrame. Other exceptions pass on to the next handler.
LONG CALLBACK ReportTrap(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    const bool floatingPoint =
        (code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW) ||
        code == STATUS_FLOAT_MULTIPLE_FAULTS || code == STATUS_FLOAT_MULTIPLE_TRAPS;
    if (!floatingPoint) return EXCEPTION_CONTINUE_SEARCH;
    std::printf(
        "FAIL Elapse traps with floating-point exceptions unmasked: exception 0x%08lx at "
        "%p on the frame with speed %s\n",
        static_cast<unsigned long>(code), info->ExceptionRecord->ExceptionAddress, currentFrame);
    // ExitProcess skips the C runtime's normal exit, so the message is flushed first.
    std::fflush(stdout);
    ExitProcess(1);
}

// Only integer instructions touch the speeds here: the harness itself must not trap.
void PlaySpeeds(atshost::Plugin& plugin, FrameOutput* out) {
    // Both runs start from a reload and the same calls, which leaves the control words as the only
    // intended difference.
    plugin.Reload();
    plugin.SetVehicleSpec({8, 5, 4, 7, 10});
    plugin.Initialize(ats::kStartServiceBrake);
    plugin.SetPower(3);
    for (int i = 0; i < kSpeedCount; ++i) {
        ats::VehicleState vehicle{};
        std::memcpy(&vehicle.speed, &kSpeeds[i].bits, sizeof vehicle.speed);
        // Time advances 16 per frame from 16, reaching 208 on the thirteenth.
        vehicle.time = 16 * (i + 1);
        std::memset(out[i].panel, 0, sizeof out[i].panel);
        std::memset(out[i].sound, 0, sizeof out[i].sound);
        currentFrame = kSpeeds[i].name;
        out[i].command = plugin.Elapse(vehicle, out[i].panel, out[i].sound);
    }
}

}  // namespace

std::vector<std::string> CheckUnmaskedFloatingPoint(atshost::Plugin& plugin) {
    constexpr int kOverspeedSlot = 1;
    constexpr int kLowSpeedLampSlot = 9;
    const FpControl original = ReadControl();
    PVOID handler = AddVectoredExceptionHandler(1, ReportTrap);

    PlaySpeeds(plugin, masked);
    FpControl trapping = original;
    trapping.x87 &= static_cast<std::uint16_t>(~kX87Unmask);
    // A cleared mask bit lets its exception trap: the usual MXCSR value 0x1F80 becomes 0x1800,
    // with underflow and precision still masked.
    trapping.mxcsr &= ~kMxcsrUnmask;
    WriteControl(trapping);
    PlaySpeeds(plugin, unmasked);
    WriteControl(original);
    RemoveVectoredExceptionHandler(handler);

    std::vector<std::string> failures;
    for (int i = 0; i < kSpeedCount; ++i) {
        const SpeedCase& c = kSpeeds[i];
        const FrameOutput& m = masked[i];
        const FrameOutput& u = unmasked[i];
        if (m.panel[kOverspeedSlot] != c.overspeed ||
            m.panel[kLowSpeedLampSlot] != c.lowSpeedLamp) {
            failures.push_back(std::string("speed ") + c.name + ": panel[1] " +
                               std::to_string(m.panel[kOverspeedSlot]) + " panel[9] " +
                               std::to_string(m.panel[kLowSpeedLampSlot]) + ", expected " +
                               std::to_string(c.overspeed) + " and " +
                               std::to_string(c.lowSpeedLamp));
        }
        // Covers the command and every panel and sound slot, not just the two checked above.
        if (std::memcmp(&m, &u, sizeof m) != 0) {
            failures.push_back(std::string("speed ") + c.name +
                               ": the unmasked run answers differently from the masked one");
        }
    }
    return failures;
}

}  // namespace atstest
