// train.dat read by openBVE's rules and the vehicle spec derived from it as the host derives it.
#include "host/train/TrainDat.h"

#include <gtest/gtest.h>

namespace atshost::train {
namespace {

DerivedSpec Spec(const std::string& text) { return DeriveVehicleSpec(ParseTrainDat(text)); }

// Values count by their position in a section: the notches are the second and third of #HANDLE,
// the hold brake the fifth of #DEVICE. #CAR gives 2 motor cars and 4 trailers, hence the 6 cars
// expected below.
std::string Dat(int powerNotches, int brakeNotches, int brakeType, int holdBrake) {
    return "BVE2000000\n#HANDLE\n0\n" + std::to_string(powerNotches) + "\n" +
           std::to_string(brakeNotches) + "\n#BRAKE\n" + std::to_string(brakeType) +
           "\n#DEVICE\n0\n0\n0\n0\n" + std::to_string(holdBrake) + "\n#CAR\n1\n2\n1\n4\n";
}

TEST(TrainDat, B67IsSeventyPercentRoundedHalfToEven) {
    // 0.7 * 5 = 3.5 rounds to 4, 0.7 * 15 = 10.5 to 10, 0.7 * 25 = 17.5 to 18.
    const int b67[] = {1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 12, 13, 13, 14};
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(Spec(Dat(5, n, 0, 0)).spec.b67Notch, b67[n - 1]) << n << " notches";
    }
    EXPECT_EQ(Spec(Dat(5, 25, 0, 0)).spec.b67Notch, 18);
    // 0.7 * 35 = 24.5 is another tie and goes down to the even 24, where rounding halves up would
    // give 25.
    EXPECT_EQ(Spec(Dat(5, 35, 0, 0)).spec.b67Notch, 24);
    EXPECT_EQ(RoundHalfToEven(2.5), 2);
    EXPECT_EQ(RoundHalfToEven(-2.5), -2);
    EXPECT_EQ(RoundHalfToEven(3.5), 4);
}

TEST(TrainDat, TheHoldBrakeTakesANotchAndGivesItBack) {
    struct Case {
        int notches, hold;
        // Filled in the order brake notches, power notches, ATS notch, B67 notch, cars.
        VehicleSpec spec;
        int maximumNotch;
    };
    // B67 is taken from the reported count, hold brake included: 8 gives 5.6, so 6, and 2 gives
    // 1.4, so 1. With a hold brake the ATS notch moves from 1 to 2, as the hold brake comes before
    // the first real notch.
    const Case cases[] = {
        {8, 0, {8, 5, 1, 6, 6}, 8},
        {8, 1, {8, 5, 2, 6, 6}, 7},  // 7 notches and the hold brake
        {1, 1, {2, 5, 2, 1, 6}, 1},  // one notch is never taken: 1 and the hold brake
        {1, 0, {1, 5, 1, 1, 6}, 1},
    };
    for (const Case& c : cases) {
        const DerivedSpec d = Spec(Dat(5, c.notches, 0, c.hold));
        EXPECT_EQ(d.spec.brakeNotches, c.spec.brakeNotches) << c.notches << "+" << c.hold;
        EXPECT_EQ(d.spec.atsNotch, c.spec.atsNotch) << c.notches << "+" << c.hold;
        EXPECT_EQ(d.spec.b67Notch, c.spec.b67Notch) << c.notches << "+" << c.hold;
        EXPECT_EQ(d.brakeMaximumNotch, c.maximumNotch);
        EXPECT_EQ(d.spec.cars, 6);
    }
}

TEST(TrainDat, TheAutomaticAirBrakeReportsTwoNotchesAndIgnoresTheHoldBrake) {
    // Brake type 2 sets aside the 8 notches written: 2 are reported, and 0.7 * 2 = 1.4 makes B67
    // 1. The hold brake asked for is reported through holdBrakeIgnored and not as a note.
    const DerivedSpec d = Spec(Dat(4, 8, 2, 1));
    EXPECT_EQ(d.spec.brakeNotches, 2);
    EXPECT_EQ(d.spec.powerNotches, 4);
    EXPECT_EQ(d.spec.atsNotch, 1);
    EXPECT_EQ(d.spec.b67Notch, 1);
    EXPECT_FALSE(d.holdBrake);
    EXPECT_TRUE(d.holdBrakeIgnored);
    EXPECT_TRUE(d.notes.empty());
}

TEST(TrainDat, ValuesArePositionalWithCommentsCommasAndLooseNumbers) {
    const TrainDat dat =
        ParseTrainDat("\n  bve2000000  \n#HANDLE\n0 ; twin\n\n6 notches,,\n#CAR\n1\n2 , \n");
    // The header is recognised after a blank line, with spaces around it and in small letters.
    EXPECT_EQ(dat.header, TrainDatHeader::kKnown);
    ASSERT_EQ(dat.sections.size(), 2u);
    ASSERT_EQ(dat.sections[0].positions.size(), 3u);
    EXPECT_EQ(dat.sections[0].positions[1].text, "");  // a blank line is a position too
    EXPECT_EQ(dat.sections[0].positions[2].line, 6);
    const DerivedSpec d = DeriveVehicleSpec(dat);
    EXPECT_EQ(d.spec.powerNotches, 8);  // position 1 is the blank line: not set
    EXPECT_EQ(d.brakeNotchesWritten, 6);
    // The trailer count is not given and adds nothing to the 2 motor cars.
    EXPECT_EQ(d.spec.cars, 2);
    double v = 0;
    // Spaces are taken out first, giving "12.5e1x"; then the longest start that is a number is
    // read, 12.5e1 = 125.
    EXPECT_TRUE(ParseLooseNumber(" 1 2.5e1x", v));
    EXPECT_EQ(v, 125);
    EXPECT_TRUE(ParseLooseNumber("8.", v));
    EXPECT_FALSE(ParseLooseNumber("eight", v));
    // A period with no digit is not a number, while "8." above is one.
    EXPECT_FALSE(ParseLooseNumber(".", v));
}

TEST(TrainDat, ValuesTheHostDoesNotTakeAsWrittenAreNoted) {
    const DerivedSpec d =
        Spec("BVE2000000\n#HANDLE\n0\n0\neight\n#BRAKE\n5\n#DEVICE\n0\n0\n0\n0\n2\n");
    // The 0 is refused as a notch count and the default of 8 stands, as it does for the "eight"
    // that is no number.
    EXPECT_EQ(d.spec.powerNotches, 8);
    EXPECT_EQ(d.spec.brakeNotches, 8);
    EXPECT_EQ(d.brakeType, 0);
    EXPECT_FALSE(d.holdBrake);
    ASSERT_EQ(d.notes.size(), 4u);
    EXPECT_EQ(d.notes[0].line, 7);  // BrakeType 5
    EXPECT_EQ(d.notes[1].line, 4);  // 0 power notches
    EXPECT_EQ(d.notes[2].written, "eight");
    EXPECT_EQ(d.notes[3].line, 13);                                   // HoldBrake 2
    EXPECT_TRUE(Spec("BVE2000000\n#CAR\n1\n2\n").notes.size() == 2);  // notch counts not set
}

TEST(TrainDat, HeadersAndTheTrailerOfMassZero) {
    EXPECT_EQ(ParseTrainDat("OPENBVE1.8\n").header, TrainDatHeader::kKnown);
    EXPECT_EQ(ParseTrainDat("BVE9999999\n").header, TrainDatHeader::kUnknownBve);
    EXPECT_EQ(ParseTrainDat("#HANDLE\n0\n5\n").header, TrainDatHeader::kMissing);
    // A first line that is a section is not swallowed as a header, so #HANDLE is still read.
    EXPECT_EQ(ParseTrainDat("#HANDLE\n0\n5\n").sections.size(), 1u);
    EXPECT_EQ(ParseTrainDat("Train data\n").header, TrainDatHeader::kUnsupported);
    // One motor car of mass 31500, and one trailer of mass 0. The BVE format drops that trailer
    // and leaves 1 car.
    const std::string oneTrailer = "\n#CAR\n31500\n1\n0\n1\n";
    const DerivedSpec bve = Spec("BVE2000000" + oneTrailer);
    EXPECT_TRUE(bve.trailerDropped);
    EXPECT_EQ(bve.spec.cars, 1);
    // The OPENBVE format keeps what it is given.
    EXPECT_EQ(Spec("OPENBVE" + oneTrailer).spec.cars, 2);
}

}  // namespace
}  // namespace atshost::train
