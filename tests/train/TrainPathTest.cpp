// Paths in train files resolved as openBVE resolves them.
#include "host/train/TrainPath.h"

#include "tests/train/TrainFolderFixture.h"

namespace atshost::train {
namespace {

using TrainPath = TrainFolderTest;

TEST_F(TrainPath, EachPartIsTakenAsWrittenOrElseIgnoringCase) {
    Write("Sounds/Bell.wav");
    Write("音声/警報.wav");
    struct Case {
        const char* written;
        Resolution resolution;
        const char* found;  // relative to the folder
    };
    // Backslashes and slashes both separate parts, and leading or doubled ones are skipped, so
    // "\Sounds//Bell.wav" stays inside the train's folder. A single part that differs in case
    // makes the whole result kIgnoringCase.
    const Case cases[] = {
        {"Sounds/Bell.wav", Resolution::kExact, "Sounds/Bell.wav"},
        {"Sounds\\Bell.wav", Resolution::kExact, "Sounds/Bell.wav"},
        {"\\Sounds//Bell.wav", Resolution::kExact, "Sounds/Bell.wav"},
        {"sounds\\bell.WAV", Resolution::kIgnoringCase, "Sounds/Bell.wav"},
        {"音声\\警報.wav", Resolution::kExact, "音声/警報.wav"},
        {"Sounds\\Horn.wav", Resolution::kMissing, nullptr},
        {"Sounds", Resolution::kMissing, nullptr},  // a folder, not a file
    };
    for (const Case& c : cases) {
        const ResolvedPath r = ResolveTrainPath(Folder(), c.written);
        EXPECT_EQ(r.resolution, c.resolution) << c.written;
        // Missing files have no path to compare.
        if (c.found) {
            EXPECT_EQ(Shown(Folder(), r.path), c.found) << c.written;
        }
    }
    // Only the part that differs is named; Bell.wav matches as written.
    EXPECT_EQ(ResolveTrainPath(Folder(), "sounds/Bell.wav").reason, "'sounds' is 'Sounds' on disk");
}

TEST_F(TrainPath, PeriodsAloneGoUpOneFolderEachBeyondTheFirst) {
    Write("common/ding.wav");
    Write("trains/a/ats.cfg");
    const std::string train = Folder() + "/trains/a";
    EXPECT_EQ(ResolveTrainPath(train, "..\\..\\common\\ding.wav").resolution, Resolution::kExact);
    // Three periods go up two folders, the same as "..\..", and a single one stays where it is.
    EXPECT_EQ(ResolveTrainPath(train, "...\\common\\ding.wav").resolution, Resolution::kExact);
    EXPECT_EQ(ResolveTrainPath(train, ".\\ats.cfg").resolution, Resolution::kExact);
    // One folder up from trains/a is trains, which has no common folder.
    EXPECT_EQ(ResolveTrainPath(train, "..\\common\\ding.wav").resolution, Resolution::kMissing);
    // A path that ends in periods names no file, so it is malformed and not merely missing.
    EXPECT_EQ(ResolveTrainPath(train, "common\\..").resolution, Resolution::kMalformed);
}

TEST_F(TrainPath, DrivesAndCharactersWindowsRefusesAreMalformed) {
    // A colon is refused wherever it stands, not just after a drive letter. The empty path is
    // malformed too and does not resolve to the folder itself.
    for (const char* written : {"C:\\Trains\\ats.dll", "d:ats.dll", "ats?.dll", "a|b.dll",
                                "\"ats.dll\"", "<ats>.dll", "a*.dll", "sub:x.dll", ""}) {
        EXPECT_EQ(ResolveTrainPath(Folder(), written).resolution, Resolution::kMalformed)
            << written;
    }
}

}  // namespace
}  // namespace atshost::train
