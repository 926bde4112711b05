// The recording's calls, each with its return, Elapse's state and array changes, and how the
// records end. Index: calls and their returns · Elapse and the array changes · the end · whole
// recordings.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "host/recording/ReaderParts.h"

namespace atshost {

using namespace atsrec;
using namespace recording;

// ---- Calls and their returns --------------------------------------------------------------

bool RecordingReader::Yield(RecordedCall& call, bool returned) {
    // Hands call_ over as it stands and clears pending_, which lets the next call record be read.
    // call_ itself is not reset here; ReadCall does that.
    call_.returned = returned;
    call = call_;
    pending_ = false;
    return true;
}

// Reads records until one call is complete. A call record only fills call_ and sets pending_. The
// call is given out when its return is read, or with returned false when a session, a close,
// another call or the end comes first. In those cases at_ stays where it is, so the next Next
// reads the same record again with nothing pending.
bool RecordingReader::Next(RecordedCall& call) {
    while (!done_) {
        const std::uint8_t* t = source_->At(at_, 1);
        // With an end in the header, only the offset decides, and running out of bytes earlier is
        // an error. Without one, the end tag or the end of the bytes closes the records.
        const bool atEnd = host_.end != 0 ? at_ >= host_.end : t == nullptr || *t == kTagEnd;
        if (atEnd) {
            // The last record has to stop exactly at the end. With an end of 100, a record from
            // byte 96 to 104 leaves at_ at 104 and fails, while one that stops at 100 ends
            // normally.
            if (host_.end != 0 && at_ > host_.end) {
                return Fail(at_, "the records run past the end the header gives (byte " +
                                     std::to_string(host_.end) + ")");
            }
            done_ = true;
            end_.offset = at_;
            // The last call has no return. done_ is already set, so this call still goes out and
            // the Next after it gives false.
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
            // A call or a session after a close record means that the recording went on, so that
            // close was not its end.
            end_.closed = false;
            continue;
        }
        // The first switch deals with the records of varying length and gives the size of the
        // others. Their bytes are then fetched and checked in one place before the second switch
        // uses them.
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
                // at_ has to move past the return before the call goes out, or the next Next would
                // meet the same return with no call pending.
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
                // Only the upper 32 bits are kept, since each call record carries the lower 32
                // itself. With an upper half of 2, a call whose clock is 0x80000010 gets
                // 0x280000010.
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
            // A stack note adds to the pending call without ending it, so it has to come before
            // that call's return.
            case kTagStackBytes:
                if (!pending_) return Fail(at, "a stack note with no call before it");
                call_.stackMismatch = true;
                call_.stackBytesRemoved = Get<std::int32_t>(r + 1);
                break;
            default: {  // kTagReturned, kTagVersion
                if (!pending_) return Fail(at, "a return with no call before it");
                const bool version = tag == kTagVersion;
                // The kind of return has to fit the call: a version only for GetPluginVersion, the
                // plain return for the others, and neither for Elapse, which has a return record
                // of its own.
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

// Fills call_ from the record at `at` and sets next to the byte after it. It moves neither at_ nor
// an earlier pending call, so Next must have given that one out before.
bool RecordingReader::ReadCall(std::uint64_t at, int exportIndex, std::uint64_t& next) {
    if (sessions_.empty()) return Fail(at, "a call before the first session");
    if (!haveClock_) return Fail(at, "a call before any clock record");
    // The record's fixed part first: the source reads forwards only, and Elapse reads on past it.
    const std::uint32_t args = exportIndex == ats::kElapse ? 0 : kArgumentBytes[exportIndex];
    const std::uint8_t* r = source_->At(at, sizeof(CallRecord) + args);
    if (r == nullptr) {
        return CutShort(at, std::string("the ") + ExportName(exportIndex) + " record");
    }
    // Starts from an empty call so that nothing of the one before shows through, such as its stack
    // note or version. What carries over between calls is kept outside call_, in state_, handles_
    // and arrays_.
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
    // ReadElapse reads the record again from its start and moves next past its optional parts. It
    // has to run before the two copies below, because it may change arrays_.
    if (exportIndex == ats::kElapse && !ReadElapse(at, next)) return false;
    call_.before = arrays_;
    // Until a return of Elapse brings changes, the arrays after a call are those before it. A call
    // that never returned keeps them so.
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
    // The bits of parts decide how long the record is, so with an unknown bit the start of the
    // next record could not be found.
    if ((parts & ~kElapseParts) != 0)
        return Fail(at + offsetof(ElapseRecord, parts),
                    "unknown parts " + Hex(parts, 4) + " in an Elapse record");
    // Each of the low kStateWords bits stands for one stored word. With bits 0 and 2 set there are
    // two words, 8 bytes, and the two addresses add 16 to make 24.
    const int words = std::popcount(static_cast<unsigned>(parts & ((1u << kStateWords) - 1)));
    const std::size_t bytes =
        4 * static_cast<std::size_t>(words) + ((parts & kElapseAddresses) ? 16 : 0);
    const std::uint8_t* q = source_->At(at + sizeof(ElapseRecord), bytes);
    if (q == nullptr) return CutShort(at, "the Elapse record");
    // Only the words whose bit is set are stored, in rising order of bit. The others keep their
    // value from the record before, so the records can only be read in sequence.
    for (int i = 0; i < kStateWords; ++i) {
        if ((parts & (1u << i)) == 0) continue;
        state_[i] = Get<std::uint32_t>(q);
        q += 4;
    }
    std::memcpy(&call_.vehicle, state_, sizeof call_.vehicle);
    if ((parts & kElapseAddresses) != 0) {
        panelAddress_ = Get<std::uint64_t>(q);
        soundAddress_ = Get<std::uint64_t>(q + 8);
        // The first addresses are where the arrays are, not a move. Addresses count as a move only
        // once an Elapse has been read before, so haveElapse_ is set after this.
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
    // This return only holds what changed in the handles and arrays, so it needs the Elapse it
    // answers to be still pending.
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
    // As with the state words, a handle whose bit is clear keeps its last recorded value, and the
    // whole of handles_ then goes into the command.
    for (int i = 0; i < kHandleWords; ++i) {
        if ((parts & (1u << i)) == 0) continue;
        handles_[i] = Get<std::uint32_t>(q);
        q += 4;
    }
    std::memcpy(&call_.command, handles_, sizeof call_.command);
    next = at + sizeof(ElapseReturnedRecord) + 4 * static_cast<std::size_t>(words);
    // The changes go into arrays_ on top of what the call began with. call_.before is a copy made
    // earlier and stays as it was, so the two can be compared.
    if ((parts & kReturnedArrays) != 0 && !ReadArrayChanges(next)) return false;
    call_.after = arrays_;
    return true;
}

// Applies a list of changed blocks to arrays_ and moves at past it. When the list turns out bad
// partway, the blocks before that point are already applied, so the caller has to give up reading.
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
        // Blocks come in strictly rising order, so none can appear twice. Starting previous at -1
        // lets block 0 be the first, and a block with no slots set is refused.
        if (block >= kBlockCount || block <= previous || slots == 0) {
            return Fail(at,
                        "block " + std::to_string(block) + " with slots " + Hex(slots, 2) +
                            (block <= previous ? " after block " + std::to_string(previous) : ""));
        }
        previous = block;
        // One value is stored for each set bit. Slots 0x05 means two values, 8 bytes, for slots 0
        // and 2 of the block.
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
    // Tells the end from what Next left in end_, so it has a meaning only once Next has reached
    // the end. A call without a return is looked at first, then a close record with no call or
    // session after it; what remains is a stop between calls.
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
    // Next gives false both at the end and at a bad record. The calls read before a bad record are
    // kept, and the host, sessions and end are filled in either way, so only the error tells the
    // two apart.
    for (RecordedCall call; reader.Next(call);) calls.push_back(call);
    host = reader.host();
    sessions = reader.sessions();
    end = reader.end();
    error = reader.error();
    return error.empty();
}

}  // namespace atshost
