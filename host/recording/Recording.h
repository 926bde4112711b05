// A recording made by AtsRecorder.dll (recorder/RecordingFormat.h), read back as the calls the
// host made, each with its exact arguments, the arrays as the host had them before each Elapse
// and as the plug-in left them, and what the call returned: everything a replay needs, in order.
// The reader streams: a day's recording is read a call at a time, never whole into memory.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abi/HostRecords.h"
#include "recorder/RecordingFormat.h"

namespace atshost {

// The process that loaded the recorder: the file header and the host record after it.
struct RecordedHost {
    std::uint16_t formatVersion = 0;
    std::uint16_t machine = 0;  // atsrec::kMachineI386 or kMachineAmd64
    std::uint32_t recorderVersion = 0;
    std::uint32_t processId = 0;
    std::uint64_t processStart = 0;  // FILETIME, UTC
    std::uint64_t end = 0;           // where the header says the records end; 0: not closed
    std::string executable;          // full path, UTF-8
    std::vector<std::uint8_t> versionResource;  // VS_VERSIONINFO as the executable carries it
};

// One load of the recorder: its settings and the plug-in behind it.
struct RecordedSession {
    std::uint64_t offset = 0;  // of its record
    atsrec::Outcome outcome = atsrec::Outcome::kLoaded;
    std::uint32_t windowsError = 0;
    std::uint32_t exports = 0;  // bit i: the plug-in exports ats::kExportNames[i]
    std::uint64_t pluginBytes = 0;
    std::array<std::uint8_t, 32> pluginSha256{};
    std::uint64_t counterFrequency = 0, counter1 = 0, clock1 = 0, counter2 = 0, clock2 = 0;
    std::array<std::uint16_t, 8> localTime{};  // SYSTEMTIME: year, month, weekday, day, h, m, s, ms
    std::string recorder, settings, plugin, message;  // UTF-8

    // Seconds per clock unit, from the two calibration pairs; 0 when they do not allow it.
    double SecondsPerClock() const;
    std::string Sha256Text() const;  // 64 hexadecimal digits
};

inline constexpr int kRecordedSlots = atsrec::kArraySlots;  // panel 0-255, then sound 0-255
using RecordedArrays = std::array<std::int32_t, kRecordedSlots>;

// One call: what the host passed, and what came back. Only the fields of its export mean
// anything; the arrays only for Elapse.
struct RecordedCall {
    int exportIndex = 0;       // ats::ExportIndex
    std::uint64_t offset = 0;  // of the call's record
    int session = 0;           // which load of the recorder (an index into sessions())
    std::uint64_t clock = 0;   // in clock units (RecordedSession::SecondsPerClock)
    std::uint32_t thread = 0;  // the Windows thread id of the caller

    std::int32_t argument = 0;  // HornBlow, Initialize, KeyDown, KeyUp, SetBrake, SetPower,
                                // SetReverser, SetSignal
    ats::VehicleSpec spec{};
    ats::BeaconData beacon{};
    ats::VehicleState vehicle{};
    std::uint64_t panelAddress = 0, soundAddress = 0;
    bool arraysMoved = false;  // Elapse: the addresses differ from the session's previous Elapse
    RecordedArrays before{};   // Elapse: the host's arrays at the call
    RecordedArrays after{};    // Elapse: the arrays as the plug-in left them

    bool returned = false;     // false: the call never returned (the recording ends in it, or the
                               // host went on without its return)
    std::int32_t version = 0;  // GetPluginVersion's result
    ats::HandleCommand command{};  // Elapse's result
    bool stackMismatch = false;    // 32-bit: the plug-in removed other than its argument bytes
    std::int32_t stackBytesRemoved = 0;
};

// How the records ended, once Next has returned false without an error.
struct RecordingEnd {
    std::uint64_t offset = 0;  // just past the last whole record
    bool closed = false;       // the recorder closed the file (the host unloaded it)
    bool inCall = false;       // the last call never returned (a crash inside it, say)
    int call = 0;              // the number of that call, from 1, when inCall
    std::string callName;      // its export's name, when inCall
};

class RecordingReader {
  public:
    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Reads the file header and the host record; false with error "FILE: byte N: why".
    bool Open(const std::string& path, std::string& error);
    const RecordedHost& host() const { return host_; }
    // The sessions read so far; a call's session indexes this.
    const std::vector<RecordedSession>& sessions() const { return sessions_; }

    // The next call, in the order the host made them; false at the end of the records, or with
    // error() set ("FILE: byte N: why") where they are damaged.
    bool Next(RecordedCall& call);
    const std::string& error() const { return error_; }
    // After the last call: where and how the records ended.
    const RecordingEnd& end() const { return end_; }
    // "the recording ends at byte N, where the recorder closed it", or where it was cut short
    // and in which call.
    std::string DescribeEnd() const;

  private:
    struct Source;
    bool Fail(std::uint64_t at, const std::string& why);
    bool CutShort(std::uint64_t at, const std::string& what);
    bool ReadHostRecord();
    bool ReadSession(std::uint64_t at, std::uint32_t bodyBytes);
    bool ReadCall(std::uint64_t at, int exportIndex, std::uint64_t& next);
    bool ReadElapse(std::uint64_t at, std::uint64_t& next);
    bool ReadElapseReturned(std::uint64_t at, std::uint64_t& next);
    bool ReadArrayChanges(std::uint64_t& at);
    bool Yield(RecordedCall& call, bool returned);
    void StartSession();

    std::string path_;
    std::unique_ptr<Source> source_;
    RecordedHost host_;
    std::vector<RecordedSession> sessions_;
    std::uint64_t at_ = 0;  // the next record
    std::string error_;
    RecordingEnd end_;
    bool done_ = false;

    // What the deltas are taken against, as the recorder held it.
    std::uint32_t thread_ = 0;
    std::uint64_t clockHigh_ = 0;
    bool haveClock_ = false;
    std::uint32_t state_[atsrec::kStateWords] = {};
    std::uint32_t handles_[atsrec::kHandleWords] = {};
    std::uint64_t panelAddress_ = 0, soundAddress_ = 0;
    RecordedArrays arrays_{};
    bool haveElapse_ = false;  // in this session
    int calls_ = 0;

    bool pending_ = false;  // a call read, its return not yet
    RecordedCall call_;
};

// Whether the file starts as a recording does ("ATSREC"): a recording is told from other files by
// its first bytes, never by its name. One copied as text (its CR LF changed) starts so too, and
// the reader then says what became of it.
bool LooksLikeRecording(const std::string& path);

// The whole recording read into memory: for tests and small recordings.
bool ReadRecording(const std::string& path, RecordedHost& host,
                   std::vector<RecordedSession>& sessions, std::vector<RecordedCall>& calls,
                   RecordingEnd& end, std::string& error);

}  // namespace atshost
