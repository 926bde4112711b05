// Little-endian stores at any address, and the one rule of publishing a record: its tag last.
// The helpers have internal linkage (an unnamed namespace) on purpose: the Elapse writers are
// compiled once per vector extension, and a shared inline copy the linker picked from the AVX2
// file would put AVX2 instructions into the code for processors without it.
#pragma once

#include <cstdint>

#include "recorder/RecordingFormat.h"

namespace atsrec {
namespace {

inline void Put8(std::uint8_t* at, std::uint8_t v) { *at = v; }
inline void Put16(std::uint8_t* at, std::uint16_t v) { __builtin_memcpy(at, &v, sizeof v); }
inline void Put32(std::uint8_t* at, std::uint32_t v) { __builtin_memcpy(at, &v, sizeof v); }
inline void Put64(std::uint8_t* at, std::uint64_t v) { __builtin_memcpy(at, &v, sizeof v); }

// The barrier keeps the compiler from moving the record's other stores after its tag; x86 keeps
// stores in program order for everyone else, including the system writing the pages out.
inline void Publish(std::uint8_t* at, std::uint8_t tag) {
    asm volatile("" ::: "memory");
    *at = tag;
}

inline std::uint8_t* WriteThreadRecord(std::uint8_t* at, std::uint32_t thread) {
    Put32(at + offsetof(ThreadRecord, thread), thread);
    Publish(at, kTagThread);
    return at + sizeof(ThreadRecord);
}

// A thread record where the calling thread changed, a clock record where the clock's high bits
// did; the caller writes the call record after them.
inline std::uint8_t* WritePrefix(std::uint32_t& lastThread, std::uint32_t& clockHigh,
                                 std::uint8_t* at, std::uint64_t clock, std::uint32_t thread) {
    if (thread != lastThread) [[unlikely]] {
        at = WriteThreadRecord(at, thread);
        lastThread = thread;
    }
    const auto high = static_cast<std::uint32_t>(clock >> 32);
    if (high != clockHigh) [[unlikely]] {
        Put64(at + offsetof(ClockRecord, clock), clock);
        Publish(at, kTagClock);
        at += sizeof(ClockRecord);
        clockHigh = high;
    }
    return at;
}

}  // namespace
}  // namespace atsrec
