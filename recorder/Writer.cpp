/*
 * Lays records out in place: the fields and body are stored first, Publish then stores the tag,
 * and the returned pointer is where the next record starts. The writers given a thread compare it
 * with the one in WriterState, so runs of records from one thread name it once. The processor
 * checks at the end choose which set of Elapse writers the caller gets.
 */
#include "recorder/Writer.h"

#include <cpuid.h>

#include "recorder/RecordBytes.h"

namespace atsrec {

void ResetSession(WriterState& w) {
    __builtin_memset(&w, 0, sizeof w);
    // Zero is a possible high half, so a marker of its own makes the first call's clock count as
    // changed.
    w.clockHigh = kNoClockHigh;
}

std::uint8_t* WriteCall(WriterState& w, std::uint8_t* at, int exportIndex, std::uint64_t clock,
                        std::uint32_t thread, const void* args) {
    // The prefix may take room of its own, so the call is laid out from p, not from at.
    std::uint8_t* p = WritePrefix(w.thread, w.clockHigh, at, clock, thread);
    // Only the low half goes in the call: a clock of 0x100000005 stores 5 here, its high half 1
    // being left to the prefix.
    Put32(p + offsetof(CallRecord, clock), static_cast<std::uint32_t>(clock));
    const std::uint32_t bytes = kArgumentBytes[exportIndex];
    if (bytes != 0) __builtin_memcpy(p + sizeof(CallRecord), args, bytes);
    Publish(p, CallTag(exportIndex));
    return p + sizeof(CallRecord) + bytes;
}

std::uint8_t* WriteReturned(WriterState& w, std::uint8_t* at, std::uint32_t thread) {
    if (thread != w.thread) [[unlikely]] {
        at = WriteThreadRecord(at, thread);
        w.thread = thread;
    }
    // This record is its tag alone, hence the single byte.
    Publish(at, kTagReturned);
    return at + 1;
}

std::uint8_t* WriteVersion(WriterState& w, std::uint8_t* at, std::uint32_t thread,
                           std::int32_t version) {
    if (thread != w.thread) [[unlikely]] {
        at = WriteThreadRecord(at, thread);
        w.thread = thread;
    }
    Put32(at + offsetof(VersionRecord, version), static_cast<std::uint32_t>(version));
    Publish(at, kTagVersion);
    return at + sizeof(VersionRecord);
}

std::uint8_t* WriteStackBytes(std::uint8_t* at, std::int32_t removed) {
    Put32(at + offsetof(StackBytesRecord, removed), static_cast<std::uint32_t>(removed));
    Publish(at, kTagStackBytes);
    return at + sizeof(StackBytesRecord);
}

std::uint8_t* WriteClose(std::uint8_t* at, std::uint64_t clock, std::uint64_t counter) {
    Put64(at + offsetof(CloseRecord, clock), clock);
    Put64(at + offsetof(CloseRecord, counter), counter);
    Publish(at, kTagClose);
    return at + sizeof(CloseRecord);
}

std::uint8_t* WriteBlock(std::uint8_t* at, std::uint8_t tag, const std::uint8_t* body,
                         std::uint32_t bodyBytes) {
    Put32(at + offsetof(BlockRecord, bodyBytes), bodyBytes);
    __builtin_memcpy(at + sizeof(BlockRecord), body, bodyBytes);
    Publish(at, tag);
    return at + sizeof(BlockRecord) + bodyBytes;
}

namespace {

constexpr unsigned kCpuidFeatures = 1;
constexpr unsigned kCpuidExtendedFeatures = 7;
constexpr unsigned kEdxSse2 = 1u << 26;
constexpr unsigned kEcxOsxsave = 1u << 27;
constexpr unsigned kEcxAvx = 1u << 28;
constexpr unsigned kEbxAvx2 = 1u << 5;
// XCR0's bits for the SSE and AVX register state: the system saves the YMM registers on a
// thread switch only where both are set.
constexpr unsigned kXcr0SseAndAvx = 0x6;

// XGETBV is an invalid instruction unless the system has set OSXSAVE, so the caller tests that bit
// first; ecx 0 selects XCR0, returned in halves in edx and eax.
unsigned long long EnabledRegisterState() {
    unsigned eax = 0, edx = 0;
    asm volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

}  // namespace

Vectors SupportedVectors() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(kCpuidFeatures, &eax, &ebx, &ecx, &edx) == 0) return Vectors::kNone;
    if ((edx & kEdxSse2) == 0) return Vectors::kNone;
    const bool avx = (ecx & kEcxOsxsave) != 0 && (ecx & kEcxAvx) != 0 &&
                     (EnabledRegisterState() & kXcr0SseAndAvx) == kXcr0SseAndAvx;
    unsigned ebx7 = 0;
    // Leaf 7 has subleaves, AVX2 being reported in subleaf 0; a processor without the leaf gives 0
    // here and falls back to SSE2.
    if (avx && __get_cpuid_count(kCpuidExtendedFeatures, 0, &eax, &ebx7, &ecx, &edx) != 0 &&
        (ebx7 & kEbxAvx2) != 0) {
        return Vectors::kAvx2;
    }
    return Vectors::kSse2;
}

ElapseWriters FastestElapseWriters() {
    switch (SupportedVectors()) {
        case Vectors::kAvx2:
            return Avx2ElapseWriters();
        case Vectors::kSse2:
            return Sse2ElapseWriters();
        case Vectors::kNone:
            break;
    }
    return PlainElapseWriters();
}

}  // namespace atsrec
