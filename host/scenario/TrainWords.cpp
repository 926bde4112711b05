// The words of the statements that tell the host more than a call's numbers: the vehicle
// statement's train brake, and the beacon statement's words for openBVE's ATC beacons (the
// beacons its route reader inserts on routes with ATC stations: Transponder.Types.cs and
// CsvRwRouteParser.ApplyRouteData.cs in openBVE's source).
#include <algorithm>

#include "host/calls/Calls.h"
#include "host/scenario/StatementParser.h"

namespace atshost {

namespace {

// The vehicle statement's words for the train's brake.
constexpr std::string_view kAirBrakeWord = "air";
constexpr std::string_view kHoldBrakeWord = "hold";
constexpr std::string_view kBrakeDelayWord = "delay";
// The beacon statement's words for openBVE's ATC beacons: the track status (data 0 to 3) and the
// speed limits (data packed from a limit and its position).
constexpr std::string_view kAtcStatusWord = "atc-status";
constexpr std::string_view kAtcLimitWord = "atc-limit";
constexpr std::int32_t kAtcStatusBeacon = -16777215;
constexpr std::int32_t kAtcLimitBeacon = -16777214;
constexpr std::int32_t kLastAtcStatus = 3;
constexpr int kAtcSpeedBits = 12;
constexpr std::uint32_t kMostAtcSpeed = (1u << kAtcSpeedBits) - 1;  // 4095 km/h
constexpr std::uint32_t kMostAtcMetres = (1u << 20) - 1;            // 1048575 m

}  // namespace

bool Parser::VehicleStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    const char* usage = "vehicle N or vehicle N A B C D";
    std::size_t numbers = 0;
    std::int32_t ignored = 0;
    while (1 + numbers < w.size() && ParseInt(w[1 + numbers].text, ignored)) ++numbers;
    if (numbers == 0) {
        if (w.size() < 2) return Fail(EndColumn(), std::string("missing argument: ") + usage);
        return Int(w[1], s.args[0], "number");
    }
    if (numbers != 1 && numbers != kVehicleSpecFields) {
        return Fail(w[2].column, std::string("expected ") + usage + ", not " +
                                     std::to_string(numbers) + " numbers");
    }
    Ints(1, numbers, s.args, "number");
    // The train's brake, which the spec's numbers cannot tell: the words after them.
    bool system = false;
    for (std::size_t i = 1 + numbers; i < w.size(); ++i) {
        const std::string_view word = w[i].text;
        if (word == kAirBrakeWord || word == kHoldBrakeWord) {
            if (system) return Fail(w[i].column, "the brake is already " + Quote(w[i - 1].text));
            system = true;
            s.args[kVehicleBrakeSystem] = static_cast<std::int32_t>(
                word == kAirBrakeWord ? BrakeSystem::AutomaticAir : BrakeSystem::HoldBrake);
        } else if (word == kBrakeDelayWord) {
            if (i + 1 >= w.size()) {
                return Fail(EndColumn(),
                            "missing argument: delay MS (the brake's delay per notch)");
            }
            ++i;
            if (!Int(w[i], s.args[kVehicleBrakeDelay], "delay")) return false;
            if (s.args[kVehicleBrakeDelay] < 0) {
                return Fail(w[i].column,
                            "bad delay " + Quote(w[i].text) + ": it must be 0 or more");
            }
        } else {
            return Fail(w[i].column, "bad vehicle word " + Quote(word) +
                                         ": expected air (an automatic air brake), hold (a hold "
                                         "brake) or delay MS (the brake's delay per notch)");
        }
    }
    return true;
}

bool Parser::BeaconStatement(atshost::Statement& s) {
    const std::vector<Word>& w = words_;
    const char* usage =
        "beacon A B C D, beacon atc-status N [SIGNAL DISTANCE] or beacon atc-limit KMH METRES "
        "[SIGNAL DISTANCE]";
    const std::string_view word = w.size() > 1 ? w[1].text : std::string_view();
    if (word != kAtcStatusWord && word != kAtcLimitWord) {
        // The distance, C, is a float, written as a speed is.
        return Count(4, 4, "beacon A B C D") && Ints(1, 2, s.args, "number") &&
               FloatArgument(w[3], s.args[2]) && Int(w[4], s.args[3], "number");
    }
    // openBVE's synthetic beacons on routes with ATC stations (Transponder.Types.cs,
    // ApplyRouteData.cs), which refer to the route's first section: its signal and distance
    // follow, 0 where left out.
    const std::size_t data = word == kAtcStatusWord ? 1 : 2;
    if (w.size() != 2 + data && w.size() != 4 + data) {
        return Fail(w.size() < 2 + data ? EndColumn() : w[2 + data].column,
                    std::string("expected ") + usage);
    }
    std::int32_t values[2] = {};
    if (!Ints(2, data, values, "number")) return false;
    std::int32_t sectionFields[2] = {};  // the signal, and the distance as a float's bits
    if (w.size() == 4 + data && (!Int(w[2 + data], sectionFields[0], "number") ||
                                 !FloatArgument(w[3 + data], sectionFields[1]))) {
        return false;
    }
    s.args[1] = sectionFields[0];
    s.args[2] = sectionFields[1];
    if (data == 1) {
        if (values[0] < 0 || values[0] > kLastAtcStatus) {
            return Fail(w[2].column,
                        "bad ATC track status " + Quote(w[2].text) + ": expected 0 to 3");
        }
        s.args[0] = kAtcStatusBeacon;
        s.args[3] = values[0];
        return true;
    }
    for (int i = 0; i < 2; ++i) {
        if (values[i] < 0) {
            return Fail(w[2 + i].column, "bad " + std::string(i == 0 ? "speed " : "position ") +
                                             Quote(w[2 + i].text) + ": it must be 0 or more");
        }
    }
    // The next limit in km/h in the low 12 bits, the position of the change in m above them, each
    // capped as openBVE caps it.
    const std::uint32_t speed = std::min<std::uint32_t>(values[0], kMostAtcSpeed);
    const std::uint32_t metres = std::min<std::uint32_t>(values[1], kMostAtcMetres);
    s.args[0] = kAtcLimitBeacon;
    s.args[3] = static_cast<std::int32_t>(speed | metres << kAtcSpeedBits);
    return true;
}

}  // namespace atshost
