// The recording's header, host record and session records, and the reader's failures. Index:
// failures · the header and host record · sessions.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "host/platform/Files.h"
#include "host/recording/ReaderParts.h"

namespace atshost {

using namespace atsrec;
using namespace recording;

// ---- Failures -----------------------------------------------------------------------------

RecordingReader::RecordingReader() = default;
// Defined here, where Source is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
RecordingReader::~RecordingReader() = default;

// Returns false so that a reading step can fail with a single return statement; done_ marks the
// reading as over.
bool RecordingReader::Fail(std::uint64_t at, const std::string& why) {
    error_ = path_ + ": byte " + std::to_string(at) + ": " + why;
    done_ = true;
    return false;
}

// An end of 0 means the recorder never closed the file, so there is no promised length to hold
// against it and the message stops at what was cut.
bool RecordingReader::CutShort(std::uint64_t at, const std::string& what) {
    std::string why = what + " is cut short";
    if (host_.end != 0) {
        why += ": the file ends before byte " + std::to_string(host_.end) +
               ", where the header says the records end";
    }
    return Fail(at, why);
}

// ---- The header and host record -------------------------------------------------------------

bool LooksLikeRecording(const std::string& path) {
    constexpr std::size_t kTold = 6;  // "ATSREC", without the line end a copy may have changed
    std::FILE* file = OpenStream(path, "rb");
    if (file == nullptr) return false;
    unsigned char start[kTold] = {};
    // A file shorter than six bytes fails the count and is not compared at all.
    const bool told =
        std::fread(start, 1, kTold, file) == kTold && std::memcmp(start, kMagic, kTold) == 0;
    std::fclose(file);
    return told;
}

// Checks go from the file's first bytes outwards: the magic, the format version, the remaining
// header fields, then the host record. Most failures write to error directly; those of
// ReadHostRecord arrive through error_ and are copied over.
bool RecordingReader::Open(const std::string& path, std::string& error) {
    path_ = path;
    source_ = std::make_unique<Source>();
    source_->file = OpenStream(path, "rb");
    if (source_->file == nullptr) {
        error = path + ": cannot read the recording";
        return false;
    }
    std::size_t have = 0;
    // On a short file this is null and have holds the number of bytes there are, which the
    // messages below need.
    const std::uint8_t* h = source_->At(0, sizeof(FileHeader), &have);
    if (h == nullptr) {
        const std::uint8_t* some = source_->At(0, have);
        // Compares only the bytes that exist: a file holding just "ATSR" counts as a recording cut
        // short at byte 4, while an empty one does not.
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
        // The full magic failed but its six letters match, so the damage lies in the line-end
        // bytes after them, the mark of a copy made as text.
        const bool text = std::memcmp(h, kMagic, 6) == 0;
        error = path + ": byte 0: " +
                (text ? std::string("the recording's line ends were changed (it was copied as "
                                    "text); copy it again as a binary file")
                      : std::string("not a recording made by AtsRecorder.dll (it does not start "
                                    "with ATSREC)"));
        return false;
    }
    host_.formatVersion = Get<std::uint16_t>(h + offsetof(FileHeader, formatVersion));
    // Settled before the later fields are read, since another version might lay them out
    // differently.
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
    // The size must match exactly because the host record is looked for right after
    // sizeof(FileHeader). Only the first of these faults is reported.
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
    // h points into the source's buffer, which a later At may move, so the header's values are
    // copied out before the host record is read.
    host_.recorderVersion = Get<std::uint32_t>(h + offsetof(FileHeader, recorderVersion));
    host_.processId = Get<std::uint32_t>(h + offsetof(FileHeader, processId));
    host_.processStart = Get<std::uint64_t>(h + offsetof(FileHeader, processStart));
    host_.end = Get<std::uint64_t>(h + offsetof(FileHeader, end));
    at_ = sizeof(FileHeader);
    // 0 passes as "not closed"; any other end must lie at or past the header's own end.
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

// Reads a tag and body length, then a body of the executable's path with its length in front, a
// resource length, and the resource itself. at_ moves past the record only when all of it was
// read.
bool RecordingReader::ReadHostRecord() {
    const std::uint8_t* r = source_->At(at_, sizeof(BlockRecord));
    if (r == nullptr) return CutShort(at_, "the host record");
    if (r[0] != kTagHost) {
        return Fail(at_, "the host record should follow the header; found tag " + Hex(r[0], 2));
    }
    const auto bytes = Get<std::uint32_t>(r + offsetof(BlockRecord, bodyBytes));
    // Bounds the length before the body is asked for, so that a damaged one cannot make the source
    // buffer gigabytes.
    constexpr std::uint32_t kMostHostBytes = 1u << 20;
    if (bytes > kMostHostBytes)
        return Fail(at_ + 1, "a host record of " + std::to_string(bytes) + " bytes");
    // This call may move the buffer and leave r dangling, so r is not used after it.
    const std::uint8_t* body = source_->At(at_ + sizeof(BlockRecord), bytes);
    if (body == nullptr) return CutShort(at_, "the host record");
    std::uint32_t used = 0;
    const auto text = [&](std::string& out) {
        // used never passes bytes, so the unsigned subtraction cannot wrap. With 10 bytes left
        // after the length, a text of 11 is refused and one of 10 leaves nothing.
        if (bytes - used < sizeof(TextLength)) return false;
        const auto n = Get<std::uint16_t>(body + used);
        used += sizeof(TextLength);
        if (bytes - used < n) return false;
        out.assign(reinterpret_cast<const char*>(body + used), n);
        used += n;
        return true;
    };
    // The order matters: text moves used past the path, and only then does the remainder show
    // whether a resource length fits.
    if (!text(host_.executable) || bytes - used < sizeof(ResourceLength)) {
        return Fail(at_, "the host record's texts run past its end");
    }
    const auto resource = Get<std::uint32_t>(body + used);
    used += sizeof(ResourceLength);
    // Must be exact, not merely fit: leftover bytes would mean the lengths and the body disagree.
    if (bytes - used != resource)
        return Fail(at_, "the host record's version resource does not fill it");
    host_.versionResource.assign(body + used, body + used + resource);
    at_ += sizeof(BlockRecord) + bytes;
    return true;
}

// ---- Sessions ---------------------------------------------------------------------------------

double RecordedSession::SecondsPerClock() const {
    // Demanding that both counters move forward avoids a division by zero and an unsigned
    // difference that wraps. For example, a frequency of 10000000, a counter difference of
    // 20000000 and a clock difference of 2000 give 2 s / 2000 = 0.001 s.
    if (counterFrequency == 0 || counter2 <= counter1 || clock2 <= clock1) return 0;
    return static_cast<double>(counter2 - counter1) / static_cast<double>(counterFrequency) /
           static_cast<double>(clock2 - clock1);
}

std::string RecordedSession::Sha256Text() const {
    std::string text;
    // Two digits and the ending zero; the width of 2 keeps leading zeros, so byte 10 gives "0a".
    char digits[3];
    for (std::uint8_t b : pluginSha256) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// The calls of a session are stored as changes against earlier ones, so the state they build on
// goes back to zero with each session. calls_ is left alone and keeps counting across sessions.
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

// The record is built in a local and joins sessions_ only when every check has passed, so a
// damaged one leaves the list as it was.
bool RecordingReader::ReadSession(std::uint64_t at, std::uint32_t bytes) {
    constexpr std::uint32_t kMostSessionBytes = 1u << 20;
    // The lower bound lets the fixed fields below be read without further length checks.
    if (bytes > kMostSessionBytes || bytes < sizeof(SessionFixed)) {
        return Fail(at + 1, "a session record of " + std::to_string(bytes) + " bytes");
    }
    const std::uint8_t* body = source_->At(at + sizeof(BlockRecord), bytes);
    if (body == nullptr) return CutShort(at, "the session record");
    RecordedSession s;
    s.offset = at;
    const auto outcome = body[offsetof(SessionFixed, outcome)];
    // Tested before the cast, so that an Outcome holds only a known value.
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
    // 16 bytes are the eight 16-bit words of localTime.
    std::memcpy(s.localTime.data(), body + offsetof(SessionFixed, localTime), 16);
    std::uint32_t used = sizeof(SessionFixed);
    // The order of these pointers is the order of the texts in the record.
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
    // The texts must end exactly where the body does; leftover bytes count as damage.
    if (used != bytes) return Fail(at, "the session record has bytes past its texts");
    sessions_.push_back(std::move(s));
    // The calls that follow belong to this session and must not build on the previous one's state.
    StartSession();
    return true;
}

}  // namespace atshost
