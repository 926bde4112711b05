// The statements a recording needs beyond the calls: a frame with the vehicle state's fields by
// name, the host's own values in its arrays (preset), its arrays moved (arrays fresh), and the
// float and double values they and a call's float argument are written with.
#include <bit>
#include <cstring>

#include "host/scenario/StatementParser.h"
#include "host/scenario/VehicleFields.h"

namespace atshost {

namespace {

// `arrays fresh`: the one word the arrays statement takes.
constexpr std::string_view kFresh = "fresh";

// "location, bc, mr, er, bp, sap or current", for messages.
const std::string& VehicleFieldNames() {
    // Built on the first call and kept, so the names in messages follow the kVehicleFields table.
    static const std::string names = [] {
        std::vector<std::string_view> list;
        for (const VehicleField& f : kVehicleFields) list.push_back(f.name);
        return Listed(list, ", ", " or ");
    }();
    return names;
}

}  // namespace

// Parses value but reports w, so that for bc=x the message shows the whole word at its column. The
// caller must give room for 8 bytes if isDouble is set and 4 otherwise; they are written only on
// success.
bool Parser::Real(const Word& w, std::string_view value, bool isDouble, unsigned char* into) {
    float f = 0.0f;
    double d = 0.0;
    const SpeedRead read = isDouble ? ParseDouble(value, d) : ParseSpeed(value, f);
    if (read == SpeedRead::Ok) {
        if (isDouble) {
            std::memcpy(into, &d, sizeof d);
        } else {
            std::memcpy(into, &f, sizeof f);
        }
        return true;
    }
    const char* kind = isDouble ? "double" : "float";
    if (read == SpeedRead::TooLarge) {
        return Fail(w.column, "bad value " + Quote(w.text) + ": too large for a " +
                                  (isDouble ? "64" : "32") + "-bit " + kind +
                                  " (write inf for an infinite one)");
    }
    return Fail(w.column, "bad value " + Quote(w.text) + ": expected a decimal number, nan, inf, " +
                              "-inf or 0x and " + (isDouble ? "16" : "8") + " hex digits (the " +
                              kind + "'s bits)");
}

// Keeps the float's bits in the integer argument, not its rounded value: 1.0 is stored as
// 0x3F800000.
bool Parser::FloatArgument(const Word& w, std::int32_t& into) {
    float value = 0.0f;
    if (!Real(w, w.text, false, reinterpret_cast<unsigned char*>(&value))) return false;
    into = std::bit_cast<std::int32_t>(value);
    return true;
}

// Goes on after a bad word, so that one pass reports the faults of the whole line; ok remembers
// whether there were any.
bool Parser::Frame(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    s.op = Op::Frame;
    const std::string usage = "frame T [V] [FIELD=VALUE ...] with FIELD " + VehicleFieldNames();
    if (!Count(1, std::string_view::npos, usage)) return false;
    bool ok = Int(w[1], s.args[0], "time");
    std::size_t i = 2;
    // The speed is known by its place and by having no equals sign: in frame 0 45 bc=200 the 45 is
    // the speed, while in frame 0 bc=200 there is none and hasSpeed stays false.
    if (i < w.size() && w[i].text.find('=') == std::string_view::npos) {
        s.hasSpeed = true;
        // The call stands before ok, so an earlier failure does not skip it; the same order is
        // used for the fields below.
        ok = Speed(w[i++], s.speedFrom) && ok;
    }
    bool given[kVehicleFieldCount] = {};
    for (; i < w.size(); ++i) {
        const std::string_view word = w[i].text;
        const std::size_t eq = word.find('=');
        int f = 0;
        while (f < kVehicleFieldCount && word.substr(0, eq) != kVehicleFields[f].name) ++f;
        // A field's bare name matches the table too, so the missing equals sign has to be tested
        // on its own.
        if (eq == std::string_view::npos || f == kVehicleFieldCount) {
            ok = Fail(w[i].column, "bad field " + Quote(word) + ": " + usage);
            continue;
        }
        // A repeated field is refused instead of letting the later value win.
        if (given[f]) {
            ok = Fail(w[i].column, std::string(kVehicleFields[f].name) + " is given twice");
            continue;
        }
        given[f] = true;
        // The table gives each field's byte offset in the state and whether it is a double, which
        // is how one loop fills fields of both types.
        auto* into = reinterpret_cast<unsigned char*>(&s.state) + kVehicleFields[f].offset;
        ok = Real(w[i], word.substr(eq + 1), kVehicleFields[f].isDouble, into) && ok;
    }
    return ok;
}

// Borrows the syntax of an expectation: Expect parses panel[3]=7, and the result is taken as a
// value to set.
bool Parser::Preset(atshost::Statement& s) {
    s.op = Op::Preset;
    if (!Count(1, std::string_view::npos, "preset panel[I]=V sound[I]=V ...")) return false;
    bool ok = true;
    // One entry for each word after the verb, so entry i - 1 belongs to word i.
    s.expectations.resize(words_.size() - 1);
    for (std::size_t i = 1; i < words_.size(); ++i) {
        Expectation& e = s.expectations[i - 1];
        if (!Expect(words_[i], e)) {
            // Expect has already reported this word, and what may not be set for it, so it is not
            // looked at again.
            ok = false;
        } else if (e.what != Expected::Panel && e.what != Expected::Sound) {
            ok = Fail(words_[i].column, "bad preset " + Quote(words_[i].text) +
                                            ": expected panel[I]=V or sound[I]=V");
        }
    }
    return ok;
}

// Count makes sure words_[1] exists before it is read.
bool Parser::Arrays(atshost::Statement& s) {
    s.op = Op::Arrays;
    if (!Count(1, 1, "arrays fresh")) return false;
    if (words_[1].text == kFresh) return true;
    return Fail(words_[1].column, "bad word " + Quote(words_[1].text) + ": expected arrays fresh");
}

}  // namespace atshost
