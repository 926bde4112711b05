/*
 * Turns each recorded call into a short run of statements and hands them out one by one. When the
 * queue is used up, the next call is read and refills it from the start, so memory is bounded by
 * one call's statements. Differences are worked out against state carried from call to call: the
 * session, the arrays as last left and the last handles answered. Calls must therefore be taken in
 * recorded order, without skipping.
 */
#include "host/scenario/RecordingStatements.h"

#include <bit>

#include "host/calls/Calls.h"

namespace atshost {

// The reference holds only until the next Add, which may grow queue_ and move its elements.
// Entries are reused, so each is reset first.
Statement& RecordingStatements::Add(Op op, int line) {
    if (used_ == queue_.size()) queue_.emplace_back();
    Statement& s = queue_[used_++];
    s = Statement{};
    s.op = op;
    s.line = line;
    return s;
}

bool RecordingStatements::Next(Statement& s) {
    // A loop, since a call whose export has no row may queue nothing. Refilling only once the
    // queue is drained also keeps answer_ unchanged while a statement pointing to it is still to
    // be handed out.
    while (next_ == used_) {
        RecordedCall call;
        if (!reader_.Next(call)) return false;
        next_ = used_ = 0;
        Queue(call);
    }
    s = queue_[next_++];
    return true;
}

void RecordingStatements::Queue(const RecordedCall& call) {
    // Counted before any return, so calls that yield no statement still take a number.
    const int line = ++number_;
    if (call.session != session_) {
        session_ = call.session;
        Add(Op::Call, line).call = Call::Reload;
    }
    if (call.exportIndex == ats::kElapse) return QueueElapse(call, line);
    const CallRow* row = RowOfExport(call.exportIndex);
    if (row == nullptr) return;
    Statement& s = Add(Op::Call, line);
    s.call = row->call;
    if (call.exportIndex == ats::kSetVehicleSpec) {
        const ats::VehicleSpec& v = call.spec;
        const std::int32_t args[] = {v.brakeNotches, v.powerNotches, v.atsNotch, v.b67Notch,
                                     v.cars};
        std::copy(std::begin(args), std::end(args), s.args);
    } else if (call.exportIndex == ats::kSetBeaconData) {
        const ats::BeaconData& b = call.beacon;
        // The distance travels as its bit pattern in an integer argument, so no rounding occurs:
        // 1.0f becomes 1065353216.
        const std::int32_t args[] = {b.type, b.signal, std::bit_cast<std::int32_t>(b.distance),
                                     b.optional};
        std::copy(std::begin(args), std::end(args), s.args);
    } else {
        s.args[0] = call.argument;
    }
    if (call.exportIndex != ats::kGetPluginVersion || !call.returned) return;
    Statement& expect = Add(Op::Expect, line);
    Expectation e{};
    e.what = checks_ == RecordedChecks::kWhole ? Expected::Recorded : Expected::Version;
    e.value = call.version;
    answer_.frame = false;
    answer_.version = call.version;
    if (e.what == Expected::Recorded) e.recorded = &answer_;
    expect.expectations.push_back(e);
}

void RecordingStatements::QueueElapse(const RecordedCall& call, int line) {
    // What the host changed in its arrays since the last frame left them.
    Statement* preset = nullptr;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const auto i = static_cast<std::size_t>(slot);
        if (call.before[i] == arrays_[i]) continue;
        if (preset == nullptr) preset = &Add(Op::Preset, line);
        Expectation e{};
        e.what = slot < kSoundBase ? Expected::Panel : Expected::Sound;
        // Slots number panel and sound in one run; slot kSoundBase + 44 becomes sound 44.
        e.slot = slot % kSoundBase;
        e.value = call.before[i];
        preset->expectations.push_back(e);
    }
    if (call.arraysMoved) Add(Op::Arrays, line);
    Statement& frame = Add(Op::Frame, line);
    frame.args[0] = call.vehicle.time;
    frame.hasSpeed = true;
    frame.speedFrom = call.vehicle.speed;
    frame.state = call.vehicle;
    // Time and speed now live in args[0] and speedFrom, so the state's own copies are cleared.
    frame.state.time = 0;
    frame.state.speed = 0.0f;
    // Without a return there is no answer to carry on from, so the next frame is compared with
    // what the host passed in.
    arrays_ = call.returned ? call.after : call.before;
    if (!call.returned) return;

    if (checks_ == RecordedChecks::kWhole) {
        answer_.frame = true;
        answer_.command = call.command;
        std::copy(call.after.begin(), call.after.end(), answer_.slots.begin());
        Expectation e{};
        e.what = Expected::Recorded;
        e.recorded = &answer_;
        Add(Op::Expect, line).expectations.push_back(e);
    } else {
        // The handles that changed (all of them after the first frame), the slots the plug-in set.
        std::vector<Expectation> written;
        const std::int32_t now[] = {call.command.brake, call.command.power, call.command.reverser,
                                    call.command.constantSpeed};
        const std::int32_t was[] = {command_.brake, command_.power, command_.reverser,
                                    command_.constantSpeed};
        constexpr Expected kHandles[] = {Expected::Brake, Expected::Power, Expected::Reverser,
                                         Expected::Constant};
        for (int h = 0; h < 4; ++h) {
            if (answered_ && now[h] == was[h]) continue;
            Expectation e{};
        e.what = kHandles[h];
            e.value = now[h];
            written.push_back(e);
        }
        for (int slot = 0; slot < kAllSlots; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            // Compared with this frame's input, not the last frame's result: if the host changes a
            // slot from 0 to 5 and the plug-in leaves it, the preset holds 5 and nothing is
            // expected here.
            if (call.after[i] == call.before[i]) continue;
            Expectation e{};
        e.what = slot < kSoundBase ? Expected::Panel : Expected::Sound;
            e.slot = slot % kSoundBase;
            e.value = call.after[i];
            written.push_back(e);
        }
        // A frame that changed nothing gets no Expect statement.
        if (!written.empty()) Add(Op::Expect, line).expectations = std::move(written);
    }
    command_ = call.command;
    answered_ = true;
}

}  // namespace atshost
