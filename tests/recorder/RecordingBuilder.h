// A recording written into memory with the recorder's own writer (recorder/Writer.h), the way the
// DLL writes its mapped view, together with the calls it should read back as: for the reader's
// tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/recording/Recording.h"
#include "recorder/RecordingFormat.h"
#include "recorder/Writer.h"

namespace atshost {
namespace recording_test {

using namespace atsrec;

// Appends blocks and calls to a zeroed memory buffer while keeping a parallel list of the calls a
// reader should return. Construction writes the file header, the host block and a first session,
// so a test can add calls at once. Each writer returns the next free position, which becomes the
// start of the following write. Close and then SetEnd finish a recording that ended properly;
// leaving them out gives one that was cut off. References returned for a call hold only until the
// next call is added, since the list may move.
class RecordingBuilder {
  public:
    explicit RecordingBuilder(ElapseWriters writers = PlainElapseWriters()) : writers_(writers) {
        // The buffer is sized once, at 16 MiB, and must not be resized later because at_ points
        // into it. A test's recording, padding included, has to fit.
        bytes_.assign(1 << 24, 0);
        // Zero-initialised, so the end field stays 0 until SetEnd fills it in.
        FileHeader h{};
        std::memcpy(h.magic, kMagic, sizeof kMagic);
        h.formatVersion = kFormatVersion;
        h.headerBytes = sizeof h;
        h.machine = kMachineI386;
        h.clockShift = kClockShift;
        h.recorderVersion = kRecorderVersion;
        h.processId = 1234;
        h.processStart = 5678;
        std::memcpy(bytes_.data(), &h, sizeof h);
        // The block's body is the length-prefixed path followed by a 32-bit zero: 2 + 16 + 4 = 22
        // bytes.
        std::vector<std::uint8_t> host = Text("C:\\BVE\\BveTs.exe");
        const std::uint32_t none = 0;
        host.insert(host.end(), reinterpret_cast<const std::uint8_t*>(&none),
                    reinterpret_cast<const std::uint8_t*>(&none) + 4);
        at_ = WriteBlock(bytes_.data() + sizeof h, kTagHost, host.data(),
                         static_cast<std::uint32_t>(host.size()));
        Session();
    }

    // Starts another load of the recorder in the same file. The writer state is reset and the
    // arrays' earlier addresses are forgotten, so the first Elapse of a load is never expected to
    // report moved arrays.
    void Session(const std::string& message = "The calls are passed to the plug-in") {
        SessionFixed fixed{};
        // Sets one bit for each export, from bit 0 up, as if the plug-in had them all.
        fixed.exports = (1u << ats::kExportCount) - 1;
        fixed.pluginBytes = 6144;
        fixed.counterFrequency = 10000000;
        fixed.counter1 = 100;
        fixed.clock1 = 1000;
        fixed.counter2 = 20100;  // 2 ms later
        fixed.clock2 = 24000;    // 12 MHz clock units
        std::vector<std::uint8_t> body(reinterpret_cast<std::uint8_t*>(&fixed),
                                       reinterpret_cast<std::uint8_t*>(&fixed) + sizeof fixed);
        for (const char* t : {"C:\\Train\\AtsRecorder.dll", "C:\\Train\\AtsRecorder.txt",
                              "C:\\Train\\Halvern_ats.dll"}) {
            const auto text = Text(t);
            body.insert(body.end(), text.begin(), text.end());
        }
        const auto text = Text(message);
        body.insert(body.end(), text.begin(), text.end());
        at_ = WriteBlock(at_, kTagSession, body.data(), static_cast<std::uint32_t>(body.size()));
        ResetSession(w_);
        ++session_;
        haveElapse_ = false;
    }

    // A call that returns, with its arguments.
    RecordedCall& Call(int index, std::int32_t argument = 0, std::uint32_t thread = 8) {
        RecordedCall c = Expected(index, thread);
        // By default the argument itself is passed; the two calls that take a structure point args
        // at the copy in c instead. The expected argument is set only for exports whose argument
        // is four bytes.
        const void* args = &argument;
        if (index == ats::kSetVehicleSpec) {
            c.spec = {8, 5, 4, 7, static_cast<std::int32_t>(argument)};
            args = &c.spec;
        } else if (index == ats::kSetBeaconData) {
            c.beacon = {argument, 1, 123.5f, -7};
            args = &c.beacon;
        } else if (kArgumentBytes[index] == 4) {
            c.argument = argument;
        }
        at_ = WriteCall(w_, at_, index, c.clock, thread, args);
        // For this export the argument parameter serves as the version returned, so it is written
        // with the return and expected in c.version.
        if (index == ats::kGetPluginVersion) {
            c.version = argument;
            at_ = WriteVersion(w_, at_, thread, argument);
        } else {
            at_ = WriteReturned(w_, at_, thread);
        }
        c.returned = true;
        calls_.push_back(c);
        return calls_.back();
    }

    // An Elapse with the host's arrays as they stand; `plugin` changes them as a plug-in would.
    using Change = std::function<void(std::int32_t* panel, std::int32_t* sound)>;
    RecordedCall& Elapse(const ats::VehicleState& v, ats::HandleCommand command,
                         const Change& plugin, bool returns = true, std::uint32_t thread = 8) {
        RecordedCall c = Expected(ats::kElapse, thread);
        c.vehicle = v;
        c.panelAddress = reinterpret_cast<std::uintptr_t>(panel);
        c.soundAddress = reinterpret_cast<std::uintptr_t>(sound);
        // Compares addresses, not contents, and only with the previous Elapse of the same load.
        c.arraysMoved = haveElapse_ && (panel != lastPanel_ || sound != lastSound_);
        haveElapse_ = true;
        lastPanel_ = panel;
        lastSound_ = sound;
        // The snapshot and the call record must both come before the plug-in runs, because it
        // changes the same arrays in place.
        Copy(c.before);
        at_ = writers_.call(w_, at_, c.clock, thread, v, panel, sound);
        if (returns) {
            // An empty function is allowed and leaves the arrays as they were.
            if (plugin) plugin(panel, sound);
            Copy(c.after);
            c.command = command;
            c.returned = true;
            at_ = writers_.returned(w_, at_, thread, command, panel, sound);
        } else {
            // For a call that never returns, plugin is not run and no return is written; the
            // expected arrays stay at their state before the call.
            c.after = c.before;
        }
        calls_.push_back(c);
        return calls_.back();
    }

    void Close() { at_ = WriteClose(at_, clock_, 0); }
    // The header's end, as the recorder sets it when it closes the file.
    void SetEnd() {
        // The value is the size written so far, so call this after the last block.
        const std::uint64_t end = Size();
        std::memcpy(bytes_.data() + offsetof(FileHeader, end), &end, sizeof end);
    }
    std::size_t Size() const { return static_cast<std::size_t>(at_ - bytes_.data()); }
    // Padding adds bytes from beyond the written part, which are still zero.
    std::vector<std::uint8_t> Bytes(std::size_t padding = 0) const {
        return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(Size() + padding)};
    }
    const std::vector<RecordedCall>& calls() const { return calls_; }

    // The host's arrays, as the test changes them between calls.
    alignas(64) std::int32_t panels[2][ats::kHostArraySize] = {};
    alignas(64) std::int32_t sounds[2][ats::kHostArraySize] = {};
    // A test points this at panels[1] to make the next Elapse see a new address; sound works
    // likewise.
    std::int32_t* panel = panels[0];
    std::int32_t* sound = sounds[0];
    // Each call adds 0x40, so the fourth lands on 0x200000000 and changes the upper 32 bits.
    std::uint64_t clock_ = 0x00000001FFFFFF00ull;  // crosses a high-bits change soon

  private:
    // A 16-bit byte count, then the characters with no terminator, so a text can hold at most
    // 65,535 bytes.
    static std::vector<std::uint8_t> Text(const std::string& s) {
        std::vector<std::uint8_t> t(2 + s.size());
        const auto n = static_cast<std::uint16_t>(s.size());
        std::memcpy(t.data(), &n, 2);
        std::memcpy(t.data() + 2, s.data(), s.size());
        return t;
    }
    // Advances the clock, so it must run exactly once per call.
    RecordedCall Expected(int index, std::uint32_t thread) {
        RecordedCall c;
        c.exportIndex = index;
        c.session = session_;
        c.thread = thread;
        clock_ += 0x40;
        c.clock = clock_;
        return c;
    }
    // Panel values fill the first half and sound values the second.
    void Copy(RecordedArrays& a) const {
        std::copy_n(panel, ats::kHostArraySize, a.begin());
        std::copy_n(sound, ats::kHostArraySize, a.begin() + ats::kHostArraySize);
    }

    ElapseWriters writers_;
    WriterState w_{};
    std::vector<std::uint8_t> bytes_;
    std::uint8_t* at_ = nullptr;
    std::vector<RecordedCall> calls_;
    // Starts at -1 so that the constructor's session becomes number 0.
    int session_ = -1;
    bool haveElapse_ = false;
    const std::int32_t* lastPanel_ = nullptr;
    const std::int32_t* lastSound_ = nullptr;
};

}  // namespace recording_test

using recording_test::RecordingBuilder;

}  // namespace atshost
