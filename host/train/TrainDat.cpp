// Sections: reading the file; numbers; the vehicle spec.
#include "host/train/TrainDat.h"

#include <cmath>
#include <cstdlib>

#include "host/train/Text.h"

namespace atshost::train {

namespace {

// Turns decoded train.dat text into a header verdict and sections of raw lines, then derives from
// them the notch and car counts a plug-in receives. ParseTrainDat judges no value; it keeps each
// section's lines in order, because DeriveVehicleSpec finds values by their index there.
// DeriveVehicleSpec first gathers its fields through ParseLooseNumber, then settles the brake
// type, on which the later brake values depend. An unusable value never stops the work: a default
// takes its place, and a note can record what was written. An unsupported header is just reported
// in the result, so acting on it is left to the caller.
constexpr std::string_view kKnownHeaders[] = {"bve1200000", "bve1210000", "bve1220000",
                                              "bve2000000", "bve2060000", "openbve"};
constexpr int kDefaultNotches = 8;  // what the host takes for a missing or unusable count
constexpr int kAutomaticAirBrake = 2;
constexpr int kLastBrakeType = 2;
constexpr double kB67Fraction = 0.7;  // B67 is 70 % of the brake notches, rounded
constexpr int kAirBrakeNotches = 2;   // an automatic air brake reports release, lap, service
constexpr double kIntLimit = 2147483648.0;

// One value of the file as the host meets it: the last position that holds it wins.
struct Field {
    // Stays 0 while no section has given the value; lines in the file count from 1.
    int line = 0;
    std::string written;
    bool number = false;
    double value = 0;

    // Replaces all that an earlier section gave, so a later value that is no number also displaces
    // a good one.
    void Take(const TrainDatPosition& p) {
        line = p.line;
        written = p.text;
        // A magnitude of 2147483648 or more counts as no number. When no digits are found, value
        // keeps its old content, so it has a meaning only while number is true.
        number = ParseLooseNumber(p.text, value) && std::fabs(value) < kIntLimit;
    }
    int Rounded() const { return static_cast<int>(RoundHalfToEven(value)); }
    bool Whole() const { return number && Rounded() == value; }
};

std::string Number(int n) { return std::to_string(n); }

}  // namespace

// ---- Reading the file ----

TrainDat ParseTrainDat(std::string_view utf8) {
    TrainDat dat;
    const std::vector<std::string> lines = SplitLines(utf8);
    bool headerSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = lines[i];
        if (const std::size_t c = text.find(';'); c != std::string::npos) text = text.substr(0, c);
        // Trimming comes before the comma loop so that a comma followed by spaces is last: "8, ;
        // note" becomes "8, ", then "8,", then "8".
        text = Trim(text);
        while (!text.empty() && text.back() == ',') text.remove_suffix(1);
        const int number = static_cast<int>(i) + 1;
        if (!headerSeen) {
            if (text.empty()) continue;
            headerSeen = true;
            const std::string lowered = LowerAscii(text);
            dat.headerText = std::string(text);
            dat.headerLine = number;
            dat.header = TrainDatHeader::kUnsupported;
            for (std::string_view known : kKnownHeaders) {
                if (lowered == known) dat.header = TrainDatHeader::kKnown;
            }
            if (lowered.starts_with("openbve")) {
                dat.header = TrainDatHeader::kKnown;
                dat.openBveFormat = true;
            } else if (dat.header != TrainDatHeader::kKnown && lowered.starts_with("bve")) {
                dat.header = TrainDatHeader::kUnknownBve;
            } else if (dat.header != TrainDatHeader::kKnown && lowered.starts_with("#")) {
                dat.header = TrainDatHeader::kMissing;
            }
            // A missing header means this line is already a section name, so it goes on to the
            // code below. Any other header line is used up here.
            if (dat.header != TrainDatHeader::kMissing) continue;
        }
        if (text.starts_with("#")) {
            dat.sections.push_back({number, LowerAscii(text), {}});
            continue;
        }
        if (!dat.sections.empty()) {
            // Blank lines are kept too: dropping one would shift the index of each value after it.
            // Lines between the header and the first section belong to none and are dropped.
            dat.sections.back().positions.push_back({number, std::string(text)});
        }
    }
    return dat;
}

// ---- Numbers ----

bool ParseLooseNumber(std::string_view text, double& value) {
    // White space inside the text goes too, so "1 2" reads as 12.
    const std::string s = WithoutWhiteSpace(text);
    // The longest leading part that .NET reads as a number: sign, digits, point, digits, and an
    // exponent only when digits follow it.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass, while "", "+" and "."
    // fail and leave value untouched.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // j looks ahead, and i moves past the exponent only if digits follow: "12e3" gives 12000,
        // but "12e" and "12e+x" give 12.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t first = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        if (j > first) i = j;
    }
    // strtod gets just the scanned part, as by itself it would also take forms such as "0x10" or
    // "inf"; here "0x10" gives 0. A number too large, such as "1e999", becomes infinite and is
    // turned down below.
    value = std::strtod(s.substr(0, i).c_str(), nullptr);
    return std::isfinite(value);
}

double RoundHalfToEven(double x) {
    // floor keeps diff from 0 up to 1 for negative x as well: 2.5 gives 2, 3.5 gives 4, and -2.5
    // has -3 below it, which is odd, so it gives -2.
    const double below = std::floor(x);
    const double diff = x - below;
    if (diff > 0.5) return below + 1;
    if (diff < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// ---- The vehicle spec ----

DerivedSpec DeriveVehicleSpec(const TrainDat& dat) {
    Field power, brake, brakeType, holdBrake, motorCars, trailerMass, trailerCars;
    for (const TrainDatSection& s : dat.sections) {
        // Positions count from 0. A section too short for the position leaves the field as it was,
        // so a value from an earlier section of the same name stands.
        auto at = [&](std::size_t position, Field& field) {
            if (position < s.positions.size()) field.Take(s.positions[position]);
        };
        if (s.name == "#handle") {
            at(1, power);
            at(2, brake);
        } else if (s.name == "#brake") {
            at(0, brakeType);
        } else if (s.name == "#device") {
            at(4, holdBrake);
        } else if (s.name == "#car") {
            at(1, motorCars);
            at(2, trailerMass);
            at(3, trailerCars);
        }
    }

    DerivedSpec d;
    auto note = [&](const Field& f, std::string what, std::string used) {
        d.notes.push_back({f.line, std::move(what), f.written, std::move(used)});
    };
    // The range is checked after rounding, so 1.4 is taken as 1. A missing value gives 0 without a
    // note.
    if (brakeType.number && brakeType.Rounded() >= 0 && brakeType.Rounded() <= kLastBrakeType) {
        d.brakeType = brakeType.Rounded();
    } else if (brakeType.line != 0) {
        note(brakeType, "BrakeType (#BRAKE, the first value)",
             "0, an electromagnetic straight air brake: it knows only 0, 1 and 2");
    }
    const bool air = d.brakeType == kAutomaticAirBrake;

    // A notch count that is no number stays unset, and an unset or non-positive one becomes 8.
    auto notches = [&](const Field& f, const char* what, bool used) {
        const int n = f.number ? f.Rounded() : 0;
        if (n > 0) {
            // 7.5 is used as 8 and noted as rounded; 0.4 rounds to 0 and so takes the default
            // instead.
            if (used && !f.Whole()) note(f, what, Number(n) + ", rounded");
            return n;
        }
        if (used) {
            note(f, what,
                 f.line == 0 ? "8: the count is not set"
                             : "8: the count must be a whole number above 0");
        }
        return kDefaultNotches;
    };
    d.spec.powerNotches = notches(power, "NumberOfPowerNotches (#HANDLE, the second value)", true);
    // An automatic air brake does not use this count for the spec, so no note is made about it.
    d.brakeNotchesWritten = notches(brake, "NumberOfBrakeNotches (#HANDLE, the third value)", !air);

    // Only exactly 1 fits the hold brake.
    const bool holdWritten = holdBrake.number && holdBrake.value == 1.0;
    if (holdBrake.line != 0 && !holdWritten && !(holdBrake.number && holdBrake.value == 0.0)) {
        note(holdBrake, "HoldBrake (#DEVICE, the fifth value)",
             "no hold brake: only 1 fits one, and 0 is none");
    }
    d.brakeMaximumNotch = d.brakeNotchesWritten;
    // A hold brake takes one of the written notches: 8 leaves 7. A single notch is kept.
    if (holdWritten && d.brakeMaximumNotch > 1) --d.brakeMaximumNotch;
    d.holdBrake = holdWritten && !air;
    d.holdBrakeIgnored = holdWritten && air;
    d.holdBrakeLine = holdBrake.line;
    d.brakeTypeLine = brakeType.line;

    d.motorCars = motorCars.number && motorCars.value > 0 ? motorCars.Rounded() : 0;
    // Tested before the count is raised to 1 below, or the note could never be made. 0.3 rounds to
    // 0 and is noted too.
    if (motorCars.line != 0 && d.motorCars < 1) {
        note(motorCars, "NumberOfMotorCars (#CAR, the second value)", "1: it must be above 0");
    }
    d.motorCars = std::max(d.motorCars, 1);
    d.trailerCars = trailerCars.number && trailerCars.value >= 0 ? trailerCars.Rounded() : 0;
    if (trailerCars.line != 0 && !(trailerCars.number && trailerCars.value >= 0)) {
        note(trailerCars, "NumberOfTrailerCars (#CAR, the fourth value)",
             "0: it must be 0 or more");
    }
    // Early BVE editors could not make a train without trailers and wrote one of mass 0.
    const bool massZero = trailerMass.number && trailerMass.value == 0;
    // The mass must be written as 0; a missing one does not drop the trailer.
    if (!dat.openBveFormat && d.trailerCars == 1 && massZero) {
        d.trailerCars = 0;
        d.trailerDropped = true;
        d.trailerLine = trailerCars.line;
    }

    if (air) {
        d.spec.brakeNotches = kAirBrakeNotches;
        d.spec.atsNotch = 1;
    } else {
        // The hold brake counts as a notch again: 8 written gives 7 + 1 = 8, and 1 written gives 1
        // + 1 = 2.
        d.spec.brakeNotches = d.brakeMaximumNotch + (d.holdBrake ? 1 : 0);
        d.spec.atsNotch = d.holdBrake ? 2 : 1;
    }
    // 8 notches give 5.6, so 6; the 2 of an automatic air brake give 1.4, so 1.
    d.spec.b67Notch = static_cast<int>(RoundHalfToEven(kB67Fraction * d.spec.brakeNotches));
    d.spec.cars = d.motorCars + d.trailerCars;
    return d;
}

}  // namespace atshost::train
