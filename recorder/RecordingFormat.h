// The recording AtsRecorder.dll writes and atshost reads: a file header, then records, each
// starting with a tag byte, until the first zero byte where a record would start. Everything is
// little-endian and packed (no padding anywhere); docs/recording-format.md describes it byte by
// byte. This header is the one definition both sides use: the recorder writes these records,
// atshost's reader reads them, and the asserts pin every size and offset.
//
// Index: the file header · tags · the host and session records · the small records · the call
// records · Elapse's two records and the array changes · limits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/HostRecords.h"

namespace atsrec {

#pragma pack(push, 1)

// ---- The file header, at offset 0 ----------------------------------------------------------

// "ATSREC" and CR LF, which a transfer in text mode would change.
inline constexpr unsigned char kMagic[8] = {'A', 'T', 'S', 'R', 'E', 'C', '\r', '\n'};
inline constexpr std::uint16_t kFormatVersion = 1;
// The recorder's own version, major in the high half: 1.0.
inline constexpr std::uint32_t kRecorderVersion = 0x00010000;
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
// A call's clock is the processor's time-stamp counter shifted right by this many bits: about
// 85 ns a unit at 3 GHz, so that a call's 32 low bits cover six minutes.
inline constexpr std::uint16_t kClockShift = 8;

struct FileHeader {
    unsigned char magic[8];
    std::uint16_t formatVersion;
    std::uint16_t headerBytes;  // sizeof(FileHeader)
    std::uint16_t machine;      // the recorder's, and so the host's: kMachineI386 or kMachineAmd64
    std::uint16_t clockShift;
    std::uint32_t recorderVersion;
    std::uint32_t processId;
    std::uint64_t processStart;  // the host process's creation time, a Windows FILETIME (UTC)
    // Just past the last record once the recorder closed the file; 0 while it records, and so
    // after a crash, when the records end at the first zero tag.
    std::uint64_t end;
    std::uint64_t reserved[3];
};
static_assert(sizeof(FileHeader) == 64);
static_assert(offsetof(FileHeader, formatVersion) == 8);
static_assert(offsetof(FileHeader, headerBytes) == 10);
static_assert(offsetof(FileHeader, machine) == 12);
static_assert(offsetof(FileHeader, clockShift) == 14);
static_assert(offsetof(FileHeader, recorderVersion) == 16);
static_assert(offsetof(FileHeader, processId) == 20);
static_assert(offsetof(FileHeader, processStart) == 24);
static_assert(offsetof(FileHeader, end) == 32);
static_assert(offsetof(FileHeader, reserved) == 40);

// ---- Tags: a record's first byte -----------------------------------------------------------

enum Tag : std::uint8_t {
    kTagEnd = 0,          // no record: the zeros past the last one
    kTagHost = 1,         // the host process, once, right after the file header
    kTagSession = 2,      // the recorder was loaded: its settings and the plug-in behind it
    kTagClock = 3,        // the high bits of the clock changed
    kTagThread = 4,       // the calls from here on come from another thread
    kTagReturned = 5,     // the call before returned (a call with no result)
    kTagVersion = 6,      // GetPluginVersion returned
    kTagStackBytes = 7,   // the call before removed other than its argument bytes (32-bit only)
    kTagClose = 8,        // the recorder was unloaded and closed the file
    kTagCallBase = 0x10,  // + ats::ExportIndex: the host called that export
    kTagElapseReturned = 0x20,
};
static_assert(int{kTagCallBase} + int{ats::kExportCount} <= int{kTagElapseReturned});

constexpr std::uint8_t CallTag(int exportIndex) {
    return static_cast<std::uint8_t>(kTagCallBase + exportIndex);
}

// ---- The host and session records: a tag, the body's length, the body ---------------------

struct BlockRecord {
    std::uint8_t tag;  // kTagHost or kTagSession
    std::uint32_t bodyBytes;
};
static_assert(sizeof(BlockRecord) == 5 && offsetof(BlockRecord, bodyBytes) == 1);

// A text in a body: its length in bytes, then that many bytes of UTF-8, no terminator.
struct TextLength {
    std::uint16_t bytes;
};
static_assert(sizeof(TextLength) == 2);

// The host record's body: the executable's full path (a text), then its version resource as the
// executable carries it (a VS_VERSIONINFO block) after its length in bytes, 0 if it has none.
struct ResourceLength {
    std::uint32_t bytes;
};
static_assert(sizeof(ResourceLength) == 4);

// What became of the recorder's settings and the plug-in they name.
enum class Outcome : std::uint8_t {
    kLoaded = 0,              // the plug-in is loaded and every call is passed on
    kNoSettings = 1,          // AtsRecorder.txt is missing
    kBadSettings = 2,         // it cannot be read, or names no plug-in
    kPluginMissing = 3,       // no file where the settings point
    kPluginNotLoadable = 4,   // the system would not load it (windowsError says why)
    kPluginOtherMachine = 5,  // a DLL for the other machine (32-bit behind the 64-bit recorder)
    kNoVersionExport = 6,     // loaded, but without GetPluginVersion: the host gets 0
};
inline constexpr int kOutcomeCount = 7;

// The session record's body starts with this; the texts follow in the order of SessionText.
struct SessionFixed {
    Outcome outcome;
    std::uint8_t reserved0[3];
    std::uint32_t windowsError;  // GetLastError after the failed load; 0 otherwise
    std::uint32_t exports;       // bit i set: the plug-in exports ats::kExportNames[i]
    std::uint32_t reserved1;
    std::uint64_t pluginBytes;  // the plug-in file's size; 0 with no file
    std::uint8_t pluginSha256[32];
    // The clock against the system's performance counter, at the load and a few milliseconds
    // later: a clock unit is (clock2 - clock1) / (counter2 - counter1) / counterFrequency s.
    std::uint64_t counterFrequency;  // counts a second
    std::uint64_t counter1, clock1;
    std::uint64_t counter2, clock2;
    std::uint16_t localTime[8];  // a Windows SYSTEMTIME: year, month, weekday, day, h, min, s, ms
};
static_assert(sizeof(SessionFixed) == 112);
static_assert(offsetof(SessionFixed, windowsError) == 4);
static_assert(offsetof(SessionFixed, exports) == 8);
static_assert(offsetof(SessionFixed, pluginBytes) == 16);
static_assert(offsetof(SessionFixed, pluginSha256) == 24);
static_assert(offsetof(SessionFixed, counterFrequency) == 56);
static_assert(offsetof(SessionFixed, counter1) == 64);
static_assert(offsetof(SessionFixed, clock1) == 72);
static_assert(offsetof(SessionFixed, counter2) == 80);
static_assert(offsetof(SessionFixed, clock2) == 88);
static_assert(offsetof(SessionFixed, localTime) == 96);

enum SessionText {
    kTextRecorder,  // the recorder DLL's full path
    kTextSettings,  // the settings file's full path
    kTextPlugin,    // the plug-in's full path as the settings name it; empty without one
    kTextMessage,   // what happened, in plain words (also written to AtsRecorder-log.txt)
    kSessionTextCount,
};

// ---- The small records ---------------------------------------------------------------------

struct ClockRecord {
    std::uint8_t tag;  // kTagClock
    std::uint64_t clock;
};
static_assert(sizeof(ClockRecord) == 9 && offsetof(ClockRecord, clock) == 1);

struct ThreadRecord {
    std::uint8_t tag;      // kTagThread
    std::uint32_t thread;  // the Windows thread id
};
static_assert(sizeof(ThreadRecord) == 5 && offsetof(ThreadRecord, thread) == 1);

struct VersionRecord {
    std::uint8_t tag;  // kTagVersion
    std::int32_t version;
};
static_assert(sizeof(VersionRecord) == 5 && offsetof(VersionRecord, version) == 1);

struct StackBytesRecord {
    std::uint8_t tag;      // kTagStackBytes
    std::int32_t removed;  // what the plug-in removed; the convention asks ats::kExportArgBytes
};
static_assert(sizeof(StackBytesRecord) == 5 && offsetof(StackBytesRecord, removed) == 1);

struct CloseRecord {
    std::uint8_t tag;  // kTagClose
    std::uint64_t clock;
    std::uint64_t counter;  // the performance counter at the same moment
};
static_assert(sizeof(CloseRecord) == 17);
static_assert(offsetof(CloseRecord, clock) == 1 && offsetof(CloseRecord, counter) == 9);

// ---- The call records ----------------------------------------------------------------------

// Every call but Elapse: the tag, the clock's low 32 bits, then the arguments as the host
// passed them (kArgumentBytes of the export: an int32, the 20-byte VehicleSpec or the 16-byte
// BeaconData, or nothing).
struct CallRecord {
    std::uint8_t tag;  // CallTag(export)
    std::uint32_t clock;
};
static_assert(sizeof(CallRecord) == 5 && offsetof(CallRecord, clock) == 1);

inline constexpr std::uint32_t kArgumentBytes[ats::kExportCount] = {
    0,                         // Dispose
    0,                         // DoorClose
    0,                         // DoorOpen
    0,                         // Elapse: a record of its own
    0,                         // GetPluginVersion
    4,                         // HornBlow
    4,                         // Initialize
    4,                         // KeyDown
    4,                         // KeyUp
    0,                         // Load
    sizeof(ats::BeaconData),   // SetBeaconData
    4,                         // SetBrake
    4,                         // SetPower
    4,                         // SetReverser
    4,                         // SetSignal
    sizeof(ats::VehicleSpec),  // SetVehicleSpec
};

// ---- Elapse: the call and its return, each holding only what changed -----------------------

// The vehicle state as ten 32-bit words (the location's double is two, low word first).
inline constexpr int kStateWords = sizeof(ats::VehicleState) / 4;
static_assert(kStateWords == 10);

// The call: the tag, the clock's low bits, which parts follow, then in this order the state's
// words that differ from the previous Elapse's (in word order), the arrays' two addresses if
// they differ from the previous Elapse's, and the array changes if the host's arrays differ from
// what they held when the previous Elapse returned. At a session's start the previous state,
// addresses and arrays count as all zeros.
struct ElapseRecord {
    std::uint8_t tag;  // CallTag(ats::kElapse)
    std::uint32_t clock;
    std::uint16_t parts;  // bit i < kStateWords: state word i follows; then the two flags below
};
static_assert(sizeof(ElapseRecord) == 7);
static_assert(offsetof(ElapseRecord, clock) == 1 && offsetof(ElapseRecord, parts) == 5);
inline constexpr std::uint16_t kElapseAddresses = 1u << kStateWords;  // two uint64: panel, sound
inline constexpr std::uint16_t kElapseArrays = 1u << (kStateWords + 1);
inline constexpr std::uint16_t kElapseParts = (1u << (kStateWords + 2)) - 1;

// The return: the tag, which parts follow, then the handle fields that differ from the previous
// Elapse's answer (brake, power, reverser, constant speed order), and the array changes the
// plug-in made.
struct ElapseReturnedRecord {
    std::uint8_t tag;    // kTagElapseReturned
    std::uint8_t parts;  // bit i < 4: handle field i follows; then the flag below
};
static_assert(sizeof(ElapseReturnedRecord) == 2 && offsetof(ElapseReturnedRecord, parts) == 1);
inline constexpr int kHandleWords = sizeof(ats::HandleCommand) / 4;
static_assert(kHandleWords == 4);
inline constexpr std::uint8_t kReturnedArrays = 1u << kHandleWords;
inline constexpr std::uint8_t kReturnedParts = (1u << (kHandleWords + 1)) - 1;

// Array changes: the number of blocks that changed, then for each in ascending order its index
// and a mask of its slots that changed, then the new value of each of those slots (in slot
// order). The panel's 256 slots are blocks 0 to 31, the sound's blocks 32 to 63.
struct ChangedBlocks {
    std::uint8_t count;  // 1 to kBlockCount
};
struct BlockChange {
    std::uint8_t block;
    std::uint8_t slots;  // bit j: slot block * kSlotsPerBlock + j follows as an int32
};
static_assert(sizeof(ChangedBlocks) == 1 && sizeof(BlockChange) == 2);
inline constexpr int kSlotsPerBlock = 8;
inline constexpr int kArraySlots = 2 * ats::kHostArraySize;  // the panel's, then the sound's
inline constexpr int kBlockCount = kArraySlots / kSlotsPerBlock;
static_assert(kBlockCount == 64);

#pragma pack(pop)

// ---- Limits --------------------------------------------------------------------------------

// The most bytes of a call and its prefix (a clock and a thread record): the recorder keeps this
// much room free before every call, so that no call needs to grow the file half-way.
inline constexpr std::size_t kMostArrayChangeBytes =
    sizeof(ChangedBlocks) + kBlockCount * sizeof(BlockChange) + kArraySlots * 4;
inline constexpr std::size_t kMostCallBytes = sizeof(ClockRecord) + sizeof(ThreadRecord) +
                                              sizeof(ElapseRecord) + kStateWords * 4 + 16 +
                                              kMostArrayChangeBytes;
inline constexpr std::size_t kMostReturnBytes = sizeof(ThreadRecord) + sizeof(StackBytesRecord) +
                                                sizeof(ElapseReturnedRecord) + kHandleWords * 4 +
                                                kMostArrayChangeBytes;
inline constexpr std::size_t kMostHotBytes =
    kMostCallBytes > kMostReturnBytes ? kMostCallBytes : kMostReturnBytes;

}  // namespace atsrec
