// What a call into the plug-in must leave as it found it in its thread's environment block (the
// TEB, which the system and every module's code read through FS or GS): the block's own address,
// the stack's bounds, the pointer to the thread's static TLS data and the TLS slots that modules
// loaded before the plug-in use. A plug-in that changes them returns normally, and the host's
// next exception, TLS access or system call fails far from the call: each guarded call verifies
// them and puts back what it changed, so that the call is named (and the host's own code keeps
// working to report it).
#pragma once

#include <cstdint>
#include <string>

namespace atshost {

inline constexpr int kTlsSlots = 64;  // in the block itself; the expansion slots are not verified

struct ThreadBlock {
    std::uintptr_t self = 0, stackBase = 0, stackLimit = 0, stackBottom = 0, tlsData = 0;
    std::uintptr_t slots[kTlsSlots] = {};
};

// Marks the TLS slots in use now as the host's own (before the plug-in is first loaded): only
// those are verified, since the plug-in may allocate and set its own.
void NoteHostTlsSlots();

// The calling thread's block as it is.
void TakeThreadBlock(ThreadBlock& block);

// What changed in the calling thread's block since before was taken: each field is put back
// first, before anything that reads the block runs (an allocation, say), and found holds what
// the fields held.
struct ThreadBlockRepair {
    bool damaged = false;
    ThreadBlock found;
    std::uint64_t slotsChanged = 0;  // a bit per TLS slot
};
void RepairThreadBlock(const ThreadBlock& before, ThreadBlockRepair& repair);
// The repair as a person reads it ("the pointer to its static TLS data, 0x00142000 before the
// call, 0x00001234 after").
std::string DescribeRepair(const ThreadBlock& before, const ThreadBlockRepair& repair);
// Both: "" when nothing changed.
std::string ThreadBlockDamage(const ThreadBlock& before);

// The part verified on every frame: the block's own address, the stack's base and the TLS data
// pointer, as in before. Inline, as a run's every frame verifies it: three loads and compares.
inline bool ThreadBlockCoreIntact(const ThreadBlock& before) {
    std::uintptr_t self, base, data;
#if defined(__x86_64__)
    asm("movq %%gs:0x30, %0\n\tmovq %%gs:0x08, %1\n\tmovq %%gs:0x58, %2"
        : "=r"(self), "=r"(base), "=r"(data));
#else
    asm("movl %%fs:0x18, %0\n\tmovl %%fs:0x04, %1\n\tmovl %%fs:0x2C, %2"
        : "=r"(self), "=r"(base), "=r"(data));
#endif
    return ((self ^ before.self) | (base ^ before.stackBase) | (data ^ before.tlsData)) == 0;
}

}  // namespace atshost
