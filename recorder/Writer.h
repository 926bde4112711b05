// Writes the records of recorder/RecordingFormat.h into memory, holding what the deltas are
// taken against. Portable: the DLL writes into its mapped view of the recording, the tests into
// a buffer. Each writer takes the place to write at and returns the place after what it wrote;
// the caller keeps kMostHotBytes of zeroed room past it before every call, so nothing here checks
// room. A record's tag byte is stored last, after a compiler barrier, so that a process dying at
// any moment leaves whole records followed by a zero tag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/HostRecords.h"
#include "recorder/RecordingFormat.h"

namespace atsrec {

// The state's words padded to whole 16-byte vectors; the two past kStateWords stay zero.
inline constexpr int kPaddedStateWords = 12;

// What the records of a session are taken against, from one call to the next.
struct WriterState {
    // The host's arrays as they stood when the last Elapse returned, panel then sound.
    alignas(32) std::int32_t shadow[kArraySlots];
    std::uint32_t state[kPaddedStateWords];  // the last Elapse's vehicle state
    std::uint32_t handles[kHandleWords];     // the last Elapse's answer
    std::uint64_t panelAddress, soundAddress;
    std::uint32_t thread;     // of the last record; 0 (no thread has that id) before any
    std::uint32_t clockHigh;  // the clock's high 32 bits at the last call; kNoClockHigh before
};
inline constexpr std::uint32_t kNoClockHigh = 0xFFFFFFFFu;

// A session starts from zeros: no thread, clock, state, answer, addresses or slot values yet.
void ResetSession(WriterState& w);

// Every call but Elapse: a thread and a clock record where they changed, then the call with its
// arguments (kArgumentBytes of the export, read from args).
std::uint8_t* WriteCall(WriterState& w, std::uint8_t* at, int exportIndex, std::uint64_t clock,
                        std::uint32_t thread, const void* args);
// The call before returned, with no result / with GetPluginVersion's result.
std::uint8_t* WriteReturned(WriterState& w, std::uint8_t* at, std::uint32_t thread);
std::uint8_t* WriteVersion(WriterState& w, std::uint8_t* at, std::uint32_t thread,
                           std::int32_t version);
// The call before removed `removed` bytes of arguments, not what its convention asks.
std::uint8_t* WriteStackBytes(std::uint8_t* at, std::int32_t removed);
std::uint8_t* WriteClose(std::uint8_t* at, std::uint64_t clock, std::uint64_t counter);
// A host or session record: the tag, the body's length, the body.
std::uint8_t* WriteBlock(std::uint8_t* at, std::uint8_t tag, const std::uint8_t* body,
                         std::uint32_t bodyBytes);

// Elapse's two records, written by code for the processor at hand (the arrays are compared in
// vectors): the call, with the state's changed words, new addresses and what the host changed
// in the arrays since the last return; the return, with the changed handles and what the
// plug-in changed. A null array is not read.
using ElapseCallWriter = std::uint8_t* (*)(WriterState& w, std::uint8_t* at, std::uint64_t clock,
                                           std::uint32_t thread, const ats::VehicleState& vehicle,
                                           const std::int32_t* panel, const std::int32_t* sound);
using ElapseReturnWriter = std::uint8_t* (*)(WriterState& w, std::uint8_t* at, std::uint32_t thread,
                                             const ats::HandleCommand& command,
                                             const std::int32_t* panel, const std::int32_t* sound);
struct ElapseWriters {
    ElapseCallWriter call;
    ElapseReturnWriter returned;
    const char* name;  // "avx2", "sse2" or "plain"
};

// Word by word, for any processor; in 16-byte vectors (SSE2); in 32-byte vectors (AVX2). Only
// call the vector ones where Supports says the processor runs them.
ElapseWriters PlainElapseWriters();
ElapseWriters Sse2ElapseWriters();
ElapseWriters Avx2ElapseWriters();
enum class Vectors : std::uint8_t { kNone, kSse2, kAvx2 };
Vectors SupportedVectors();
// The fastest of the three this processor runs.
ElapseWriters FastestElapseWriters();

}  // namespace atsrec
