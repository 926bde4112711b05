// Calls as LoggingPlugin logs them between the run loop and the plug-in, written as
// AtsRecorder.dll would have recorded them, with the recorder's own writer: a recording of any
// scenario under any host profile, made here without Wine, for the replay's and explain's tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/recording/Recording.h"
#include "recorder/RecordingFormat.h"
#include "recorder/Writer.h"

namespace atshost {
namespace recording_test {

struct RecordingShape {
    std::uint16_t machine = atsrec::kMachineI386;
    bool closed = false;  // the recorder closed the file: a close record and the header's end
    std::vector<std::uint8_t> versionResource;  // the host's
    atsrec::Outcome outcome = atsrec::Outcome::kLoaded;
};

inline std::vector<std::uint8_t> RecordingOf(const std::vector<RecordedCall>& calls,
                                             const RecordingShape& shape = {}) {
    using namespace atsrec;
    std::vector<std::uint8_t> bytes(std::size_t{1} << 24, 0);
    const auto text = [](const std::string& s) {
        std::vector<std::uint8_t> t(2 + s.size());
        const auto n = static_cast<std::uint16_t>(s.size());
        std::memcpy(t.data(), &n, 2);
        std::memcpy(t.data() + 2, s.data(), s.size());
        return t;
    };
    FileHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.formatVersion = kFormatVersion;
    h.headerBytes = sizeof h;
    h.machine = shape.machine;
    h.clockShift = kClockShift;
    h.recorderVersion = kRecorderVersion;
    h.processId = 4312;
    h.processStart = 134000000000000000ull;  // 2025-08-18 14:13:20 UTC
    std::vector<std::uint8_t> host = text("C:\\BVE\\BveTs.exe");
    const auto resourceBytes = static_cast<std::uint32_t>(shape.versionResource.size());
    host.insert(host.end(), reinterpret_cast<const std::uint8_t*>(&resourceBytes),
                reinterpret_cast<const std::uint8_t*>(&resourceBytes) + 4);
    host.insert(host.end(), shape.versionResource.begin(), shape.versionResource.end());
    std::uint8_t* at = WriteBlock(bytes.data() + sizeof h, kTagHost, host.data(),
                                  static_cast<std::uint32_t>(host.size()));
    WriterState w{};
    const ElapseWriters writers = PlainElapseWriters();
    // Two pairs of arrays, to pass others where the calls say the host moved them.
    std::vector<std::int32_t> arrays[2] = {std::vector<std::int32_t>(kArraySlots),
                                           std::vector<std::int32_t>(kArraySlots)};
    int pair = 0;
    std::uint64_t clock = 0x00000001FFF00000ull;   // its high bits change on the way
    constexpr std::uint64_t kFrameUnits = 184000;  // 16 ms at the calibration's 11.5 units a us
    int session = -1;
    for (const RecordedCall& c : calls) {
        if (c.session != session) {
            if (session >= 0) at = WriteClose(at, clock, 0);
            session = c.session;
            SessionFixed fixed{};
            fixed.outcome = shape.outcome;
            fixed.exports = (1u << ats::kExportCount) - 1;
            fixed.pluginBytes = 6144;
            fixed.pluginSha256[0] = 0xAB;
            fixed.counterFrequency = 10000000;
            fixed.counter1 = 100;
            fixed.clock1 = 1000;
            fixed.counter2 = 20100;
            fixed.clock2 = 24000;
            std::vector<std::uint8_t> body(reinterpret_cast<std::uint8_t*>(&fixed),
                                           reinterpret_cast<std::uint8_t*>(&fixed) + sizeof fixed);
            for (const char* t : {"C:\\Train\\AtsRecorder.dll", "C:\\Train\\AtsRecorder.txt",
                                  "C:\\Train\\Plugin.dll", "The calls are passed on."}) {
                const auto one = text(t);
                body.insert(body.end(), one.begin(), one.end());
            }
            at = WriteBlock(at, kTagSession, body.data(), static_cast<std::uint32_t>(body.size()));
            ResetSession(w);
        }
        constexpr std::uint32_t kThread = 8;
        if (c.exportIndex == ats::kElapse) {
            clock += kFrameUnits;
            if (c.arraysMoved) pair ^= 1;
            std::int32_t* a = arrays[pair].data();
            std::copy(c.before.begin(), c.before.end(), a);
            at = writers.call(w, at, clock, kThread, c.vehicle, a, a + ats::kHostArraySize);
            if (c.returned) {
                std::copy(c.after.begin(), c.after.end(), a);
                at = writers.returned(w, at, kThread, c.command, a, a + ats::kHostArraySize);
            }
            continue;
        }
        clock += 100;
        const void* args = &c.argument;
        if (c.exportIndex == ats::kSetVehicleSpec) args = &c.spec;
        if (c.exportIndex == ats::kSetBeaconData) args = &c.beacon;
        at = WriteCall(w, at, c.exportIndex, clock, kThread, args);
        if (!c.returned) continue;
        at = c.exportIndex == ats::kGetPluginVersion ? WriteVersion(w, at, kThread, c.version)
                                                     : WriteReturned(w, at, kThread);
    }
    if (shape.closed) at = WriteClose(at, clock, 0);
    std::memcpy(bytes.data(), &h, sizeof h);
    if (shape.closed) {
        const std::uint64_t end = static_cast<std::uint64_t>(at - bytes.data());
        std::memcpy(bytes.data() + offsetof(FileHeader, end), &end, sizeof end);
    }
    // A file still open ends in zeros past the last record.
    bytes.resize(static_cast<std::size_t>(at - bytes.data()) + (shape.closed ? 0 : 64));
    return bytes;
}

}  // namespace recording_test

using recording_test::RecordingOf;
using recording_test::RecordingShape;

}  // namespace atshost
