// The x64 counterpart of CallProbe.h: calls a function of a loaded 64-bit plug-in the way a 64-bit
// simulator does (the Microsoft x64 convention) and watches the call from outside. A typed C++
// call would let the compiler restore what the callee broke, so a few lines of assembly set known
// values into every register the convention says a callee must keep, make the call with the
// stack as the convention lays it out, and record what the callee left behind.
//
// The convention, as the probe checks it: the first four integer or pointer arguments travel in
// RCX, RDX, R8 and R9 (a record of more than 8 bytes by the address of a copy the caller made);
// the caller leaves 32 bytes of home space for them above the return address, with the stack
// aligned to 16 bytes at the call; the callee keeps RBX, RBP, RDI, RSI, RSP, R12 to R15 and
// XMM6 to XMM15, returns with the direction flag clear and removes no arguments; a 16-byte
// result goes to the address the caller passes as a hidden first argument, and that address
// comes back in RAX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace atshost {

inline constexpr int kProbeArgumentRegisters = 4;  // RCX, RDX, R8, R9
inline constexpr int kProbeKeptRegisters = 8;      // RBX, RBP, RDI, RSI, R12, R13, R14, R15
inline constexpr int kProbeKeptXmm = 10;           // XMM6 to XMM15
inline constexpr int kProbeFirstKeptXmm = 6;
inline constexpr int kProbeGuardWords = 4;  // the caller's stack just above the home space
inline constexpr std::uint64_t kDirectionFlag = 1u << 10;

// The registers a callee must keep, in the order above; each XMM register as two 64-bit halves,
// low half first.
struct ProbeKept {
    std::uint64_t gpr[kProbeKeptRegisters];
    std::uint64_t xmm[kProbeKeptXmm][2];
};
static_assert(sizeof(ProbeKept) == 224);

struct ProbeResult64 {
    std::uint64_t rax;          // the callee's result
    std::int64_t stackMoved;    // RSP after the return minus RSP before the call; 0 when kept
    std::uint64_t flags;        // RFLAGS after the return
    std::uint32_t mxcsrBefore;  // the SSE control and status register around the call
    std::uint32_t mxcsrAfter;
    ProbeKept kept;                         // as the callee left them
    std::uint64_t guard[kProbeGuardWords];  // the caller's stack above the home space, as left
};
// The assembly writes these offsets.
static_assert(offsetof(ProbeResult64, rax) == 0);
static_assert(offsetof(ProbeResult64, stackMoved) == 8);
static_assert(offsetof(ProbeResult64, flags) == 16);
static_assert(offsetof(ProbeResult64, mxcsrBefore) == 24);
static_assert(offsetof(ProbeResult64, mxcsrAfter) == 28);
static_assert(offsetof(ProbeResult64, kept) == 32);
static_assert(offsetof(ProbeResult64, guard) == 256);

extern "C" {
// The values the probe loads before each call: into the kept registers, and into the caller's
// stack words above the home space, which the callee must not write.
extern const ProbeKept kProbeMarkers;
extern const std::uint64_t kProbeGuardMarker;

// Loads args into RCX, RDX, R8 and R9 and the markers into the kept registers, calls fn with 32
// bytes of home space and a 16-byte aligned stack, clears the direction flag first, and fills
// *out. A fault inside fn is resumed at ProbeRecover64, which returns from ProbeCall64 with *out
// left as it was.
void ProbeCall64(const void* fn, const std::uint64_t* args, ProbeResult64* out);
void ProbeRecover64();
}

// The kept registers the callee changed, as "RBX XMM6", or empty when it kept them all.
inline std::string ChangedRegisters(const ProbeResult64& r) {
    static const char* const kNames[kProbeKeptRegisters] = {"RBX", "RBP", "RDI", "RSI",
                                                            "R12", "R13", "R14", "R15"};
    std::string changed;
    for (int i = 0; i < kProbeKeptRegisters; ++i) {
        if (r.kept.gpr[i] != kProbeMarkers.gpr[i]) changed += std::string(" ") + kNames[i];
    }
    for (int i = 0; i < kProbeKeptXmm; ++i) {
        if (r.kept.xmm[i][0] != kProbeMarkers.xmm[i][0] ||
            r.kept.xmm[i][1] != kProbeMarkers.xmm[i][1]) {
            changed += " XMM" + std::to_string(kProbeFirstKeptXmm + i);
        }
    }
    return changed.empty() ? changed : changed.substr(1);
}

// Whether the callee left the caller's stack above its home space as it found it.
inline bool KeptGuard(const ProbeResult64& r) {
    for (std::uint64_t word : r.guard) {
        if (word != kProbeGuardMarker) return false;
    }
    return true;
}

}  // namespace atshost
