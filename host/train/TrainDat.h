// train.dat as openBVE reads it, for what the plug-in receives from it: the header, positional
// sections (each line up to the next '#' line is one position, blank ones too; ';' comments and
// trailing commas removed), numbers read by openBVE's loose rule, and the vehicle spec that
// SetVehicleSpec gets, derived as the host derives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost::train {

enum class TrainDatHeader {
    kKnown,        // BVE1200000 ... BVE2060000, OPENBVE or OPENBVE<number>
    kUnknownBve,   // another BVE... text: read, with a message
    kMissing,      // the first line is a section: read without a header
    kUnsupported,  // anything else: the host refuses the file
};

struct TrainDatPosition {
    int line = 0;
    std::string text;  // without comment, trimmed, trailing commas removed
};

struct TrainDatSection {
    int line = 0;
    std::string name;  // lowered, "#handle"
    std::vector<TrainDatPosition> positions;
};

struct TrainDat {
    TrainDatHeader header = TrainDatHeader::kUnsupported;
    std::string headerText;
    int headerLine = 0;
    bool openBveFormat = false;  // the OPENBVE header, which turns off the BVE compatibility fixes
    std::vector<TrainDatSection> sections;  // in file order; a section may come more than once
};

TrainDat ParseTrainDat(std::string_view utf8);

// openBVE's loose number: white space removed, then the longest leading part that is a number.
bool ParseLooseNumber(std::string_view text, double& value);

// .NET's Math.Round: to the nearest integer, halves to the even one.
double RoundHalfToEven(double x);

struct VehicleSpec {
    int brakeNotches = 0;
    int powerNotches = 0;
    int atsNotch = 0;
    int b67Notch = 0;
    int cars = 0;
};

// A value that feeds the vehicle spec and that the host does not take as written.
struct SpecNote {
    int line = 0;         // 0: the value is not in the file
    std::string what;     // "NumberOfBrakeNotches (#HANDLE, line 2 of the section)"
    std::string written;  // as written; empty when missing
    std::string used;     // what the host uses instead, and why
};

struct DerivedSpec {
    VehicleSpec spec;
    int brakeType = 0;       // 0 electromagnetic straight air, 1 electric command, 2 automatic air
    bool holdBrake = false;  // fitted, after the brake type's rule
    bool holdBrakeIgnored = false;  // fitted in #DEVICE but cleared by the automatic air brake
    int holdBrakeLine = 0, brakeTypeLine = 0;
    int brakeNotchesWritten = 0;  // #HANDLE's count, as the host takes it
    int brakeMaximumNotch = 0;
    int motorCars = 0, trailerCars = 0;
    bool trailerDropped = false;  // one trailer of mass 0, dropped by the compatibility fixes
    int trailerLine = 0;
    std::vector<SpecNote> notes;
};

DerivedSpec DeriveVehicleSpec(const TrainDat& dat);

}  // namespace atshost::train
