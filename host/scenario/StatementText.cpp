/*
 * Writes a Statement back out as scenario text. StatementText switches on the op: a host call goes
 * to CallText, which is driven by the call's table row, while preset and expect lines are joined
 * from ExpectationText. A frame walks kVehicleFields, so its fields come out in that table's
 * order. The start, horn and key press words come from the parser's own constants, so a word
 * changed there changes here too.
 */
#include "host/scenario/StatementText.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "host/calls/Calls.h"
#include "host/scenario/ScenarioText.h"
#include "host/scenario/StatementParser.h"
#include "host/scenario/VehicleFields.h"

namespace atshost {

namespace {

// The cast gives %X the unsigned value it needs, so a negative number prints as its two's
// complement: -1 becomes 0xFFFFFFFF.
std::string Hex(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// A key by the simulator's name where it has one, else by its code.
std::string KeyText(std::int32_t code) {
    const char* name = KeyName(code);
    return name != nullptr ? std::string(name) : std::to_string(code);
}

// The table's offset and isDouble must match the member's real type, since the bytes are copied
// out unchecked.
std::string FieldText(const ats::VehicleState& state, const VehicleField& field) {
    const auto* at = reinterpret_cast<const unsigned char*>(&state) + field.offset;
    if (field.isDouble) {
        double d;
        std::memcpy(&d, at, sizeof d);
        return DoubleText(d);
    }
    float f;
    std::memcpy(&f, at, sizeof f);
    return FloatText(f);
}

std::string CallText(const Statement& s) {
    const CallRow& row = RowOf(s.call);
    std::string text = row.words;
    // A negative word means the host's number was given directly; it is then written from args by
    // the loop below.
    if ((s.call == Call::Start || s.call == Call::Horn) && s.word >= 0) {
        return text + " " + (s.call == Call::Start ? kStartWords : kHornWords)[s.word];
    }
    for (int i = 0; i < row.argumentCount; ++i) {
        const std::int32_t a = s.args[i];
        text += ' ';
        // Bit i of floats marks argument i as a float held as its bits: a mask of 4 marks only
        // argument 2. An integer conversion would print 1065353216 where the bits mean 1.0.
        if ((row.floats >> i & 1) != 0) {
            text += FloatText(std::bit_cast<float>(a));
        } else if (s.call == Call::KeyDown || s.call == Call::KeyUp) {
            text += KeyText(a);
        } else {
            text += std::to_string(a);
        }
    }
    return text;
}

}  // namespace

std::string ExpectationText(const Expectation& e) {
    switch (e.what) {
        case Expected::Brake:
            return "brake=" + std::to_string(e.value);
        case Expected::Power:
            return "power=" + std::to_string(e.value);
        case Expected::Reverser:
            return "reverser=" + std::to_string(e.value);
        case Expected::Constant:
            return "constant=" + std::to_string(e.value);
        case Expected::Panel:
            return "panel[" + std::to_string(e.slot) + "]=" + std::to_string(e.value);
        case Expected::Sound:
            return "sound[" + std::to_string(e.slot) + "]=" + std::to_string(e.value);
        case Expected::Version:
            return "version=" + Hex(e.value);
        case Expected::Refused:
            return "refused";
        case Expected::Invalid:
            return "invalid";
        case Expected::Recorded:
            break;
    }
    return {};
}

std::string StatementText(const Statement& s) {
    switch (s.op) {
        case Op::Call:
            return CallText(s);
        case Op::KeyPress:
            return "key " + std::string(kKeyPress) + " " + KeyText(s.args[0]);
        case Op::Frame: {
            std::string text = "frame " + std::to_string(s.args[0]);
            if (s.hasSpeed) text += " " + FloatText(s.speedFrom);
            for (const VehicleField& f : kVehicleFields) {
                text += std::string(" ") + f.name + "=" + FieldText(s.state, f);
            }
            return text;
        }
        case Op::Frames: {
            std::string text = "frames " + std::to_string(s.args[0]) + " " +
                               std::to_string(s.args[1]) + " " + std::to_string(s.args[2]);
            if (s.hasSpeed) text += " " + FloatText(s.speedFrom);
            // The end speed is told from the start speed by position alone, so ramp relies on
            // hasSpeed being set too.
            if (s.ramp) text += " " + FloatText(s.speedTo);
            return text;
        }
        case Op::Preset:
        case Op::Expect: {
            std::string text = s.op == Op::Preset ? "preset" : "expect";
            for (const Expectation& e : s.expectations) {
                // Tested before the blank is added, as the empty text of Recorded would leave a
                // stray one.
                if (e.what != Expected::Recorded) text += " " + ExpectationText(e);
            }
            return text;
        }
        case Op::Arrays:
            return "arrays fresh";
        case Op::Name:
            // One number holds both table and index: kSoundBase + 5 is written as "sound 5", plain
            // 5 as "panel 5".
            return std::string("name ") + (s.args[0] < kSoundBase ? "panel " : "sound ") +
                   std::to_string(s.args[0] % kSoundBase) + " " + s.name;
        case Op::Include:
            return "include " + s.name;
        case Op::Host:
            return "host " + s.name;
    }
    return {};
}

}  // namespace atshost
