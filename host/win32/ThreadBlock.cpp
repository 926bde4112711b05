#include "host/win32/ThreadBlock.h"

#include <windows.h>

#include "host/win32/Faults.h"

namespace atshost {

namespace {

// Where the block holds each field, and where the process block holds the TLS slots' bitmap
// (ThreadBlockCoreIntact, in the header, reads the first three of them itself).
#if defined(__x86_64__)
constexpr unsigned long kStackBaseAt = 0x08, kStackLimitAt = 0x10, kSelfAt = 0x30,
                        kTlsDataAt = 0x58, kProcessBlockAt = 0x60, kStackBottomAt = 0x1478,
                        kTlsSlotsAt = 0x1480, kTlsBitmapBitsAt = 0x80;
#else
constexpr unsigned long kStackBaseAt = 0x04, kStackLimitAt = 0x08, kSelfAt = 0x18,
                        kTlsDataAt = 0x2C, kProcessBlockAt = 0x30, kStackBottomAt = 0xE0C,
                        kTlsSlotsAt = 0xE10, kTlsBitmapBitsAt = 0x44;
#endif

std::uint64_t hostSlots = 0;  // a bit per TLS slot the host's own modules use

std::uintptr_t Read(unsigned long at) {
    std::uintptr_t value;
#if defined(__x86_64__)
    asm volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(static_cast<std::uintptr_t>(at)));
#else
    asm volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(at));
#endif
    return value;
}

void Write(unsigned long at, std::uintptr_t value) {
#if defined(__x86_64__)
    asm volatile("movq %0, %%gs:(%1)"
                 :
                 : "r"(value), "r"(static_cast<std::uintptr_t>(at))
                 : "memory");
#else
    asm volatile("movl %0, %%fs:(%1)" : : "r"(value), "r"(at) : "memory");
#endif
}

void Changed(std::string& text, const std::string& what, std::uintptr_t was, std::uintptr_t is) {
    text += (text.empty() ? "" : "; ") + what + ", " + HexAddress(was) + " before the call, " +
            HexAddress(is) + " after";
}

}  // namespace

void NoteHostTlsSlots() {
    const auto* process = reinterpret_cast<const unsigned char*>(Read(kProcessBlockAt));
    const auto* bits = reinterpret_cast<const std::uint32_t*>(process + kTlsBitmapBitsAt);
    hostSlots = static_cast<std::uint64_t>(bits[0]) | static_cast<std::uint64_t>(bits[1]) << 32;
}

void TakeThreadBlock(ThreadBlock& b) {
    b.self = Read(kSelfAt);
    b.stackBase = Read(kStackBaseAt);
    b.stackLimit = Read(kStackLimitAt);
    b.stackBottom = Read(kStackBottomAt);
    b.tlsData = Read(kTlsDataAt);
    for (int i = 0; i < kTlsSlots; ++i) {
        if ((hostSlots >> i) & 1) b.slots[i] = Read(kTlsSlotsAt + i * sizeof(std::uintptr_t));
    }
}

void RepairThreadBlock(const ThreadBlock& b, ThreadBlockRepair& r) {
    r = ThreadBlockRepair{};
    TakeThreadBlock(r.found);
    // The block's own address first: the others are read through the segment, not through it.
    if (r.found.self != b.self) Write(kSelfAt, b.self);
    if (r.found.stackBase != b.stackBase) Write(kStackBaseAt, b.stackBase);
    // The limit moves down as the stack grows; only one outside the stack is damage.
    const bool limitOutside =
        r.found.stackLimit < b.stackBottom || r.found.stackLimit > b.stackBase;
    if (limitOutside) Write(kStackLimitAt, b.stackLimit);
    if (r.found.tlsData != b.tlsData) Write(kTlsDataAt, b.tlsData);
    for (int i = 0; i < kTlsSlots; ++i) {
        // A slot the host had not set yet may be set by a system DLL the plug-in calls (its
        // per-thread data made on first use): only a value replaced is damage.
        if (((hostSlots >> i) & 1) == 0 || b.slots[i] == 0 || r.found.slots[i] == b.slots[i]) {
            continue;
        }
        r.slotsChanged |= std::uint64_t{1} << i;
        Write(kTlsSlotsAt + i * sizeof(std::uintptr_t), b.slots[i]);
    }
    r.damaged = r.found.self != b.self || r.found.stackBase != b.stackBase || limitOutside ||
                r.found.tlsData != b.tlsData || r.slotsChanged != 0;
}

std::string DescribeRepair(const ThreadBlock& b, const ThreadBlockRepair& r) {
    std::string text;
    if (!r.damaged) return text;
    const ThreadBlock& f = r.found;
    if (f.self != b.self) Changed(text, "the block's own address", b.self, f.self);
    if (f.stackBase != b.stackBase) Changed(text, "the stack's base", b.stackBase, f.stackBase);
    if (f.stackLimit < b.stackBottom || f.stackLimit > b.stackBase) {
        Changed(text, "the stack's limit", b.stackLimit, f.stackLimit);
    }
    if (f.tlsData != b.tlsData) {
        Changed(text, "the pointer to its static TLS data", b.tlsData, f.tlsData);
    }
    for (int i = 0; i < kTlsSlots; ++i) {
        if ((r.slotsChanged >> i) & 1) {
            Changed(text, "TLS slot " + std::to_string(i) + " (the host's)", b.slots[i],
                    f.slots[i]);
        }
    }
    return text;
}

std::string ThreadBlockDamage(const ThreadBlock& b) {
    ThreadBlockRepair repair;
    RepairThreadBlock(b, repair);
    return DescribeRepair(b, repair);
}

}  // namespace atshost
