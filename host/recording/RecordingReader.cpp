// Index: the byte source · the header and host record · sessions · calls and their returns ·
// Elapse and the array changes · the end · whole recordings.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "host/platform/Files.h"
#include "host/recording/Recording.h"

namespace atshost {

using namespace atsrec;

// ---- The byte source: the file read forwards in large pieces --------------------------------

struct RecordingReader::Source {
    static constexpr std::size_t kPiece = 1 << 20;
    // Kept before the latest offset asked for, so that a record may be read again from its start.
    static constexpr std::size_t kKeptBehind = 1 << 16;

    std::FILE* file = nullptr;
    std::vector<std::uint8_t> buffer;
    std::uint64_t start = 0;  // the file offset of buffer[0]
    bool atEof = false;

    ~Source() {
        if (file != nullptr) std::fclose(file);
    }
    // n bytes at offset (at most kKeptBehind before the furthest offset asked for), or null where
    // the file ends first; available then says how many there are.
    const std::uint8_t* At(std::uint64_t offset, std::size_t n, std::size_t* available = nullptr) {
        if (available != nullptr) *available = 0;
        if (offset < start) return nullptr;
        // Bytes never asked for are read past.
        while (!atEof && offset - start > buffer.size()) {
            start += buffer.size();
            buffer.clear();
            Fill(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, offset - start)));
        }
        if (offset - start > buffer.size()) return nullptr;
        const auto have = [&] { return buffer.size() - static_cast<std::size_t>(offset - start); };
        if (have() < n && !atEof) {
            const std::uint64_t before = offset - start;
            const auto drop =
                static_cast<std::ptrdiff_t>(before > kKeptBehind ? before - kKeptBehind : 0);
            buffer.erase(buffer.begin(), buffer.begin() + drop);
            start += static_cast<std::uint64_t>(drop);
            while (!atEof && have() < n) Fill(std::max(n - have(), kPiece));
        }
        if (available != nullptr) *available = have();
        return have() < n ? nullptr : buffer.data() + (offset - start);
    }
    void Fill(std::size_t more) {
        const std::size_t old = buffer.size();
        buffer.resize(old + more);
        const std::size_t got = std::fread(buffer.data() + old, 1, more, file);
        buffer.resize(old + got);
        if (got < more) atEof = true;
    }
};

namespace {

template <typename T>
T Get(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

const char* ExportName(int index) { return ats::kExportNames[index]; }

}  // namespace

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::Fail(std::uint64_t at, const std::string& why) {
    error_ = path_ + ": byte " + std::to_string(at) + ": " + why;
    done_ = true;
    return false;
}

bool RecordingReader::CutShort(std::uint64_t at, const std::string& what) {
    std::string why = what + " is cut short";
    if (host_.end != 0) {
        why += ": the file ends before byte " + std::to_string(host_.end) +
               ", where the header says the records end";
    }
    return Fail(at, why);
}

// ---- The header and host record -------------------------------------------------------------

bool RecordingReader::Open(const std::string& path, std::string& error) {
    path_ = path;
    source_ = std::make_unique<Source>();
    source_->file = OpenStream(path, "rb");
    if (source_->file == nullptr) {
        error = path + ": cannot read the recording";
        return false;
    }
    std::size_t have = 0;
    const std::uint8_t* h = source_->At(0, sizeof(FileHeader), &have);
    if (h == nullptr) {
        const std::uint8_t* some = source_->At(0, have);
        const bool ours = have > 0 && std::memcmp(some, kMagic, std::min(have, sizeof kMagic)) == 0;
        error = path + ": " +
                (ours ? "byte " + std::to_string(have) + ": the recording's header is cut short (" +
                            std::to_string(have) + " of " + std::to_string(sizeof(FileHeader)) +
                            " bytes)"
                      : std::string("not a recording made by AtsRecorder.dll (") +
                            (have == 0 ? "the file is empty)" : "it is too short)"));
        return false;
    }
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) {
        const bool text = std::memcmp(h, kMagic, 6) == 0;
        error = path + ": byte 0: " +
                (text ? std::string("the recording's line ends were changed (it was copied as "
                                    "text); copy it again as a binary file")
                      : std::string("not a recording made by AtsRecorder.dll (it does not start "
                                    "with ATSREC)"));
        return false;
    }
    host_.formatVersion = Get<std::uint16_t>(h + offsetof(FileHeader, formatVersion));
    if (host_.formatVersion != kFormatVersion) {
        error = path + ": byte " + std::to_string(offsetof(FileHeader, formatVersion)) + ": " +
                (host_.formatVersion > kFormatVersion
                     ? "a recording of format version " + std::to_string(host_.formatVersion) +
                           ", made by a newer recorder; this atshost reads version " +
                           std::to_string(kFormatVersion) + ": use a newer atshost"
                     : "format version 0, which no recorder writes");
        return false;
    }
    const auto headerBytes = Get<std::uint16_t>(h + offsetof(FileHeader, headerBytes));
    host_.machine = Get<std::uint16_t>(h + offsetof(FileHeader, machine));
    const auto shift = Get<std::uint16_t>(h + offsetof(FileHeader, clockShift));
    std::string bad;
    if (headerBytes != sizeof(FileHeader)) {
        bad = "byte 10: a header of " + std::to_string(headerBytes) + " bytes, not " +
              std::to_string(sizeof(FileHeader));
    } else if (host_.machine != kMachineI386 && host_.machine != kMachineAmd64) {
        bad = "byte 12: machine " + Hex(host_.machine, 4) + ", neither i386 nor x86-64";
    } else if (shift != kClockShift) {
        bad = "byte 14: a clock shift of " + std::to_string(shift) + ", not " +
              std::to_string(kClockShift);
    }
    if (!bad.empty()) {
        error = path + ": " + bad;
        return false;
    }
    host_.recorderVersion = Get<std::uint32_t>(h + offsetof(FileHeader, recorderVersion));
    host_.processId = Get<std::uint32_t>(h + offsetof(FileHeader, processId));
    host_.processStart = Get<std::uint64_t>(h + offsetof(FileHeader, processStart));
    host_.end = Get<std::uint64_t>(h + offsetof(FileHeader, end));
    at_ = sizeof(FileHeader);
    if (host_.end != 0 && host_.end < at_) {
        error = path + ": byte 32: the header says the records end at byte " +
                std::to_string(host_.end) + ", inside the header";
        return false;
    }
    if (!ReadHostRecord()) {
        error = error_;
        return false;
    }
    return true;
}

bool RecordingReader::ReadHostRecord() {
    const std::uint8_t* r = source_->At(at_, sizeof(BlockRecord));
    if (r == nullptr) return CutShort(at_, "the host record");
    if (r[0] != kTagHost) {
        return Fail(at_, "the host record should follow the header; found tag " + Hex(r[0], 2));
    }
    const auto bytes = Get<std::uint32_t>(r + offsetof(BlockRecord, bodyBytes));
    constexpr std::uint32_t kMostHostBytes = 1u << 20;
    if (bytes > kMostHostBytes)
        return Fail(at_ + 1, "a host record of " + std::to_string(bytes) + " bytes");
    const std::uint8_t* body = source_->At(at_ + sizeof(BlockRecord), bytes);
    if (body == nullptr) return CutShort(at_, "the host record");
    std::uint32_t used = 0;
    const auto text = [&](std::string& out) {
        if (bytes - used < sizeof(TextLength)) return false;
        const auto n = Get<std::uint16_t>(body + used);
        used += sizeof(TextLength);
        if (bytes - used < n) return false;
        out.assign(reinterpret_cast<const char*>(body + used), n);
        used += n;
        return true;
    };
    if (!text(host_.executable) || bytes - used < sizeof(ResourceLength)) {
        return Fail(at_, "the host record's texts run past its end");
    }
    const auto resource = Get<std::uint32_t>(body + used);
    used += sizeof(ResourceLength);
    if (bytes - used != resource)
        return Fail(at_, "the host record's version resource does not fill it");
    host_.versionResource.assign(body + used, body + used + resource);
    at_ += sizeof(BlockRecord) + bytes;
    return true;
}

// ---- Sessions ---------------------------------------------------------------------------------

double RecordedSession::SecondsPerClock() const {
    if (counterFrequency == 0 || counter2 <= counter1 || clock2 <= clock1) return 0;
    return static_cast<double>(counter2 - counter1) / static_cast<double>(counterFrequency) /
           static_cast<double>(clock2 - clock1);
}

std::string RecordedSession::Sha256Text() const {
    std::string text;
    char digits[3];
    for (std::uint8_t b : pluginSha256) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

void RecordingReader::StartSession() {
    thread_ = 0;
    haveClock_ = false;
    clockHigh_ = 0;
    std::fill(std::begin(state_), std::end(state_), 0u);
    std::fill(std::begin(handles_), std::end(handles_), 0u);
    panelAddress_ = soundAddress_ = 0;
    arrays_.fill(0);
    haveElapse_ = false;
}

bool RecordingReader::ReadSession(std::uint64_t at, std::uint32_t bytes) {
    constexpr std::uint32_t kMostSessionBytes = 1u << 20;
    if (bytes > kMostSessionBytes || bytes < sizeof(SessionFixed)) {
        return Fail(at + 1, "a session record of " + std::to_string(bytes) + " bytes");
    }
    const std::uint8_t* body = source_->At(at + sizeof(BlockRecord), bytes);
    if (body == nullptr) return CutShort(at, "the session record");
    RecordedSession s;
    s.offset = at;
    const auto outcome = body[offsetof(SessionFixed, outcome)];
    if (outcome >= kOutcomeCount)
        return Fail(at + sizeof(BlockRecord), "unknown outcome " + std::to_string(outcome));
    s.outcome = static_cast<Outcome>(outcome);
    s.windowsError = Get<std::uint32_t>(body + offsetof(SessionFixed, windowsError));
    s.exports = Get<std::uint32_t>(body + offsetof(SessionFixed, exports));
    s.pluginBytes = Get<std::uint64_t>(body + offsetof(SessionFixed, pluginBytes));
    std::memcpy(s.pluginSha256.data(), body + offsetof(SessionFixed, pluginSha256), 32);
    s.counterFrequency = Get<std::uint64_t>(body + offsetof(SessionFixed, counterFrequency));
    s.counter1 = Get<std::uint64_t>(body + offsetof(SessionFixed, counter1));
    s.clock1 = Get<std::uint64_t>(body + offsetof(SessionFixed, clock1));
    s.counter2 = Get<std::uint64_t>(body + offsetof(SessionFixed, counter2));
    s.clock2 = Get<std::uint64_t>(body + offsetof(SessionFixed, clock2));
    std::memcpy(s.localTime.data(), body + offsetof(SessionFixed, localTime), 16);
    std::uint32_t used = sizeof(SessionFixed);
    std::string* texts[kSessionTextCount] = {&s.recorder, &s.settings, &s.plugin, &s.message};
    for (std::string* text : texts) {
        if (bytes - used < sizeof(TextLength))
            return Fail(at, "the session record's texts run past its end");
        const auto n = Get<std::uint16_t>(body + used);
        used += sizeof(TextLength);
        if (bytes - used < n) return Fail(at, "the session record's texts run past its end");
        text->assign(reinterpret_cast<const char*>(body + used), n);
        used += n;
    }
    if (used != bytes) return Fail(at, "the session record has bytes past its texts");
    sessions_.push_back(std::move(s));
    StartSession();
    return true;
}

// ---- Calls and their returns --------------------------------------------------------------

bool RecordingReader::Yield(RecordedCall& call, bool returned) {
    call_.returned = returned;
    call = call_;
    pending_ = false;
    return true;
}

bool RecordingReader::Next(RecordedCall& call) {
    while (!done_) {
        const std::uint8_t* t = source_->At(at_, 1);
        const bool atEnd = host_.end != 0 ? at_ >= host_.end : t == nullptr || *t == kTagEnd;
        if (atEnd) {
            if (host_.end != 0 && at_ > host_.end) {
                return Fail(at_, "the records run past the end the header gives (byte " +
                                     std::to_string(host_.end) + ")");
            }
            done_ = true;
            end_.offset = at_;
            if (pending_) {
                end_.inCall = true;
                end_.call = calls_;
                end_.callName = ExportName(call_.exportIndex);
                return Yield(call, false);
            }
            return false;
        }
        if (t == nullptr) {
            return CutShort(at_, "the recording");
        }
        const std::uint64_t at = at_;
        const std::uint8_t tag = *t;
        if (tag >= kTagCallBase && tag < CallTag(ats::kExportCount)) {
            // A call with one still unanswered: the host went on without its return (it caught a
            // fault in the plug-in, say).
            if (pending_) return Yield(call, false);
            std::uint64_t next = 0;
            if (!ReadCall(at, tag - kTagCallBase, next)) return false;
            at_ = next;
            end_.closed = false;
            continue;
        }
        std::size_t fixed = 0;
        switch (tag) {
            case kTagHost:
                return Fail(at, "a second host record");
            case kTagSession: {
                if (pending_) return Yield(call, false);
                const std::uint8_t* r = source_->At(at, sizeof(BlockRecord));
                if (r == nullptr) return CutShort(at, "the session record");
                const auto bytes = Get<std::uint32_t>(r + offsetof(BlockRecord, bodyBytes));
                if (!ReadSession(at, bytes)) return false;
                at_ = at + sizeof(BlockRecord) + bytes;
                end_.closed = false;
                continue;
            }
            case kTagClock:
            case kTagThread:
            case kTagClose:
                fixed = tag == kTagClock    ? sizeof(ClockRecord)
                        : tag == kTagThread ? sizeof(ThreadRecord)
                                            : sizeof(CloseRecord);
                break;
            case kTagReturned:
                fixed = 1;
                break;
            case kTagVersion:
            case kTagStackBytes:
                fixed = sizeof(VersionRecord);
                break;
            case kTagElapseReturned: {
                std::uint64_t next = 0;
                if (!ReadElapseReturned(at, next)) return false;
                at_ = next;
                return Yield(call, true);
            }
            default:
                return Fail(at, "unknown record tag " + Hex(tag, 2));
        }
        const std::uint8_t* r = source_->At(at, fixed);
        if (r == nullptr) return CutShort(at, "the record");
        if (sessions_.empty()) return Fail(at, "a record before the first session");
        switch (tag) {
            case kTagClock:
                clockHigh_ = Get<std::uint64_t>(r + 1) >> 32;
                haveClock_ = true;
                break;
            case kTagThread:
                thread_ = Get<std::uint32_t>(r + 1);
                break;
            case kTagClose:
                if (pending_) return Yield(call, false);
                end_.closed = true;
                break;
            case kTagStackBytes:
                if (!pending_) return Fail(at, "a stack note with no call before it");
                call_.stackMismatch = true;
                call_.stackBytesRemoved = Get<std::int32_t>(r + 1);
                break;
            default: {  // kTagReturned, kTagVersion
                if (!pending_) return Fail(at, "a return with no call before it");
                const bool version = tag == kTagVersion;
                if (version != (call_.exportIndex == ats::kGetPluginVersion) ||
                    call_.exportIndex == ats::kElapse) {
                    return Fail(at, std::string("a return of the wrong kind for ") +
                                        ExportName(call_.exportIndex));
                }
                if (version) call_.version = Get<std::int32_t>(r + 1);
                at_ = at + fixed;
                return Yield(call, true);
            }
        }
        at_ = at + fixed;
    }
    return false;
}

bool RecordingReader::ReadCall(std::uint64_t at, int exportIndex, std::uint64_t& next) {
    if (sessions_.empty()) return Fail(at, "a call before the first session");
    if (!haveClock_) return Fail(at, "a call before any clock record");
    // The record's fixed part first: the source reads forwards only, and Elapse reads on past it.
    const std::uint32_t args = exportIndex == ats::kElapse ? 0 : kArgumentBytes[exportIndex];
    const std::uint8_t* r = source_->At(at, sizeof(CallRecord) + args);
    if (r == nullptr) {
        return CutShort(at, std::string("the ") + ExportName(exportIndex) + " record");
    }
    call_ = RecordedCall{};
    call_.exportIndex = exportIndex;
    call_.clock = clockHigh_ << 32 | Get<std::uint32_t>(r + offsetof(CallRecord, clock));
    call_.offset = at;
    call_.session = static_cast<int>(sessions_.size()) - 1;
    call_.thread = thread_;
    const std::uint8_t* a = r + sizeof(CallRecord);
    if (exportIndex == ats::kSetVehicleSpec) {
        std::memcpy(&call_.spec, a, sizeof call_.spec);
    } else if (exportIndex == ats::kSetBeaconData) {
        std::memcpy(&call_.beacon, a, sizeof call_.beacon);
    } else if (args == 4) {
        call_.argument = Get<std::int32_t>(a);
    }
    next = at + sizeof(CallRecord) + args;
    if (exportIndex == ats::kElapse && !ReadElapse(at, next)) return false;
    call_.before = arrays_;
    call_.after = arrays_;
    ++calls_;
    pending_ = true;
    return true;
}

// ---- Elapse and the array changes --------------------------------------------------------------

bool RecordingReader::ReadElapse(std::uint64_t at, std::uint64_t& next) {
    const std::uint8_t* r = source_->At(at, sizeof(ElapseRecord));
    if (r == nullptr) return CutShort(at, "the Elapse record");
    const auto parts = Get<std::uint16_t>(r + offsetof(ElapseRecord, parts));
    if ((parts & ~kElapseParts) != 0)
        return Fail(at + offsetof(ElapseRecord, parts),
                    "unknown parts " + Hex(parts, 4) + " in an Elapse record");
    const int words = std::popcount(static_cast<unsigned>(parts & ((1u << kStateWords) - 1)));
    const std::size_t bytes =
        4 * static_cast<std::size_t>(words) + ((parts & kElapseAddresses) ? 16 : 0);
    const std::uint8_t* q = source_->At(at + sizeof(ElapseRecord), bytes);
    if (q == nullptr) return CutShort(at, "the Elapse record");
    for (int i = 0; i < kStateWords; ++i) {
        if ((parts & (1u << i)) == 0) continue;
        state_[i] = Get<std::uint32_t>(q);
        q += 4;
    }
    std::memcpy(&call_.vehicle, state_, sizeof call_.vehicle);
    if ((parts & kElapseAddresses) != 0) {
        panelAddress_ = Get<std::uint64_t>(q);
        soundAddress_ = Get<std::uint64_t>(q + 8);
        call_.arraysMoved = haveElapse_;
    }
    haveElapse_ = true;
    call_.panelAddress = panelAddress_;
    call_.soundAddress = soundAddress_;
    next = at + sizeof(ElapseRecord) + bytes;
    if ((parts & kElapseArrays) != 0 && !ReadArrayChanges(next)) return false;
    return true;
}

bool RecordingReader::ReadElapseReturned(std::uint64_t at, std::uint64_t& next) {
    if (!pending_ || call_.exportIndex != ats::kElapse) {
        return Fail(at, pending_ ? std::string("a return of Elapse after a call of ") +
                                       ExportName(call_.exportIndex)
                                 : "a return of Elapse with no call before it");
    }
    const std::uint8_t* r = source_->At(at, sizeof(ElapseReturnedRecord));
    if (r == nullptr) return CutShort(at, "the return of Elapse");
    const std::uint8_t parts = r[offsetof(ElapseReturnedRecord, parts)];
    if ((parts & ~kReturnedParts) != 0)
        return Fail(at + 1, "unknown parts " + Hex(parts, 2) + " in a return of Elapse");
    const int words = std::popcount(static_cast<unsigned>(parts & ((1u << kHandleWords) - 1)));
    const std::uint8_t* q =
        source_->At(at + sizeof(ElapseReturnedRecord), 4 * static_cast<std::size_t>(words));
    if (q == nullptr) return CutShort(at, "the return of Elapse");
    for (int i = 0; i < kHandleWords; ++i) {
        if ((parts & (1u << i)) == 0) continue;
        handles_[i] = Get<std::uint32_t>(q);
        q += 4;
    }
    std::memcpy(&call_.command, handles_, sizeof call_.command);
    next = at + sizeof(ElapseReturnedRecord) + 4 * static_cast<std::size_t>(words);
    if ((parts & kReturnedArrays) != 0 && !ReadArrayChanges(next)) return false;
    call_.after = arrays_;
    return true;
}

bool RecordingReader::ReadArrayChanges(std::uint64_t& at) {
    const std::uint8_t* c = source_->At(at, sizeof(ChangedBlocks));
    if (c == nullptr) return CutShort(at, "the list of array changes");
    const int count = c[0];
    if (count < 1 || count > kBlockCount)
        return Fail(
            at, std::to_string(count) + " changed blocks, not 1 to " + std::to_string(kBlockCount));
    at += sizeof(ChangedBlocks);
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* b = source_->At(at, sizeof(BlockChange));
        if (b == nullptr) return CutShort(at, "the list of array changes");
        const int block = b[offsetof(BlockChange, block)];
        const unsigned slots = b[offsetof(BlockChange, slots)];
        if (block >= kBlockCount || block <= previous || slots == 0) {
            return Fail(at,
                        "block " + std::to_string(block) + " with slots " + Hex(slots, 2) +
                            (block <= previous ? " after block " + std::to_string(previous) : ""));
        }
        previous = block;
        const std::size_t bytes = 4 * static_cast<std::size_t>(std::popcount(slots));
        const std::uint8_t* v = source_->At(at + sizeof(BlockChange), bytes);
        if (v == nullptr) return CutShort(at, "the list of array changes");
        for (int j = 0; j < kSlotsPerBlock; ++j) {
            if ((slots & (1u << j)) == 0) continue;
            arrays_[static_cast<std::size_t>(block * kSlotsPerBlock + j)] = Get<std::int32_t>(v);
            v += 4;
        }
        at += sizeof(BlockChange) + bytes;
    }
    return true;
}

// ---- The end
// -------------------------------------------------------------------------------------

std::string RecordingReader::DescribeEnd() const {
    const std::string where = "byte " + std::to_string(end_.offset);
    if (end_.inCall) {
        return "the recording was cut short at " + where + ", in call " +
               std::to_string(end_.call) + " (" + end_.callName + "), which never returned";
    }
    if (end_.closed) return "the recording ends at " + where + ", where the recorder was unloaded";
    return "the recording was cut short at " + where + ", after call " + std::to_string(calls_) +
           " returned: the process ended without unloading the recorder";
}

// ---- Whole recordings
// ----------------------------------------------------------------------------

bool ReadRecording(const std::string& path, RecordedHost& host,
                   std::vector<RecordedSession>& sessions, std::vector<RecordedCall>& calls,
                   RecordingEnd& end, std::string& error) {
    RecordingReader reader;
    if (!reader.Open(path, error)) return false;
    calls.clear();
    for (RecordedCall call; reader.Next(call);) calls.push_back(call);
    host = reader.host();
    sessions = reader.sessions();
    end = reader.end();
    error = reader.error();
    return error.empty();
}

}  // namespace atshost
