// check-train's second half on this machine: the discovery drive played on the plug-in logic
// linked in (or a test's own plug-in) by a plug-in side of the test's, and each finding the drive
// gives, with the validator's lines and the rows that could not be checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/check-train/Checks.h"
#include "host/commands/check-train/DiscoveryDrive.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/RunOutputs.h"
#include "tests/common/QuietPlugin.h"
#include "tests/train/TrainFolderFixture.h"

namespace atshost::checktrain {
namespace {

// The headers of a 32-bit or 64-bit DLL, all that check-train reads of one before loading it.
std::string DllHeaders(std::uint16_t machine) {
    // The PE header starts at 0x40, the first byte after the 64-byte DOS header, and the bytes
    // left at zero up to 512 stand for headers and sections nobody fills in.
    constexpr std::size_t kPeAt = 0x40, kSize = 512;
    std::string b(kSize, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // The DOS header keeps the PE header's offset at 0x3C as a four-byte little-endian number.
    // 0x40 fits its lowest byte, so the other three can stay zero.
    b[0x3C] = static_cast<char>(kPeAt);
    // The length is passed because a plain literal would end at its first zero byte. Replacing
    // four bytes with four keeps the buffer's size and the offsets after it.
    b.replace(kPeAt, 4, std::string("PE\0\0", 4));
    // The machine number follows the four signature bytes, low byte first: 0x014C would be written
    // as 4C 01.
    b[kPeAt + 4] = static_cast<char>(machine & 0xFF);
    b[kPeAt + 5] = static_cast<char>(machine >> 8);
    // The characteristics are the two bytes at 22 and 23 from the PE signature, and the DLL flag
    // 0x2000 lies in the high one, hence 0x20 at 23.
    b[kPeAt + 23] = 0x20;  // IMAGE_FILE_DLL
    return b;
}

// Plays the drive on a plug-in in this process; the validator's lines are the test's.
class InProcessSide final : public PluginSide {
  public:
    // Only a reference is kept, so the plug-in must outlive the side.
    explicit InProcessSide(Plugin& plugin) : plugin_(plugin) {}
    std::string NotLoadedHere(const std::string&, unsigned) const override { return notLoaded; }
    // The command is a short marker, so that a test can look for "validate " in a finding's fix
    // and know it came from here.
    std::string ValidateCommand(const std::string& path, unsigned) const override {
        return "validate " + path;
    }
    // Reports success whatever the lines say: a failed check is told by a line's FAIL status, not
    // by the return value. The error text is therefore left alone.
    bool Validate(const std::string&, std::vector<ValidatorLine>& lines, std::string&) override {
        lines = validation;
        return true;
    }
    void Drive(const std::string&, const Scenario& drive, const RunOptions& options,
               const OutputFiles& files, RunReport& report) override {
        // Counted before a failure is simulated, so drives == 0 means that the drive was not even
        // asked for.
        ++drives;
        if (!driveError.empty()) {
            // The whole report is cleared first, so that a failed drive hands back its error and
            // no frames or results of an earlier one.
            report = RunReport{};
            report.error = driveError;
            return;
        }
        // One plug-in object can be driven more than once, as when a test calls Check twice with
        // the same side, so it is reloaded before each drive is played.
        plugin_.Reload();
        PlayWithOutputs(drive, plugin_, options, files, report);
    }

    std::string notLoaded;
    std::string driveError;  // the drive could not be played, for this reason
    // By default both lines pass, which lets the drive go ahead. A test that puts a FAIL here
    // stops it.
    std::vector<ValidatorLine> validation = {{"pe-file", "file", "PASS", "a DLL"},
                                             {"exports", "exports", "PASS", "all sixteen"}};
    int drives = 0;

  private:
    Plugin& plugin_;
};

// The guide's wiring of our own plug-in: lamps, the sweep's needle, every sound.
constexpr char kGuidePanel[] =
    "[This]\n"
    "DaytimeImage = cab.bmp\n"
    "[PilotLamp]\n"
    "Subject = ats0\n"
    "[PilotLamp]\n"
    "Subject = ats11\n"
    "[Needle]\n"
    "Subject = ats10\n"
    "Minimum = -24\n"
    "Maximum = 424\n";

// Each test starts from a train that is complete but for its panel, writes a panel2.cfg and
// overwrites whatever file it wants to be wrong, then calls Check. What Check read and found stays
// in train_ and run_ for a closer look.
class PluginCodeTest : public train::TrainFolderTest {
  protected:
    void SetUp() override {
        // The base class empties and creates the folder, so it has to run before the first Write.
        TrainFolderTest::SetUp();
        Write("ats.cfg", "plugin.dll");
        Write("plugin.dll", DllHeaders(train::kMachineI386));
        // 5 power and 8 brake notches; the #CAR values give 2 motor cars and 4 trailers, 6 cars in
        // all. The drive takes its vehicle spec from this file.
        Write("train.dat", "BVE2000000\n#HANDLE\n0\n5\n8\n#CAR\n1000\n2\n1000\n4\n");
        std::string sounds = "Version 1.0\n[Ats]\n";
        // These slots cover the sounds our own plug-in plays during the drive. Leaving out one
        // that it plays would bring a sound-without-file finding, and adding one that it does not
        // play a slot-never-written finding.
        for (int slot : {0,   1,   7,   8,   9,   10,  11,  12,  100, 101, 102, 103,
                         104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}) {
            const std::string file = "s" + std::to_string(slot) + ".wav";
            sounds += std::to_string(slot) + " = " + file + "\n";
            // An empty file is enough here: the checks have to find the file, and the tests expect
            // no complaint about its content.
            Write(file);
        }
        Write("sound.cfg", sounds);
    }

    // Reads the folder and checks it all through side; the findings of the given ids.
    std::vector<Finding> Check(PluginSide& side, std::vector<std::string> ids = {}) {
        std::string error;
        EXPECT_TRUE(train::ReadTrain(Folder(), {}, train_, error)) << error;
        run_ = std::make_unique<CheckRun>(train_);
        CheckAll(*run_);
        CheckPluginCode(*run_, side);
        std::vector<Finding> found;
        for (const Finding& f : run_->findings.all()) {
            // No ids means that all findings are wanted. Their order in the run is kept, which
            // tests that index the result rely on.
            if (ids.empty() || std::find(ids.begin(), ids.end(), f.row->id) != ids.end()) {
                found.push_back(f);
            }
        }
        return found;
    }
    // Empty when the row was checked, else the reason why it was not. The id must be that of an
    // existing row, as the result of FindRow is dereferenced untested.
    std::string NotChecked(const char* id) const { return run_->findings.NotChecked(*FindRow(id)); }

    LinkedPlugin linked_;
    train::Train train_;
    // Declared after train_, from which it is built, so that it is destroyed before it.
    std::unique_ptr<CheckRun> run_;
};

TEST_F(PluginCodeTest, TheGuidesWiringGivesNoWarningAndTheDriveSaysWhatItSaw) {
    Write("panel2.cfg", kGuidePanel);
    InProcessSide side(linked_);
    const std::vector<Finding> all = Check(side);
    for (const Finding& f : all) {
        EXPECT_EQ(f.row->severity, Severity::kInfo) << f.row->id << ": " << f.message;
    }
    // No warning could also mean that nothing was looked at. An empty reason for these rows shows
    // that they were really checked.
    for (const char* id :
         {"plugin-validation", "slot-never-written", "lamp-values", "gauge-range", "drive-fault"}) {
        EXPECT_EQ(NotChecked(id), "") << id;
    }
    // p points into run_, which the second Check below replaces, so all that is read through it
    // must be read before that call.
    const PluginLine& p = run_->plugins.at(0);
    ASSERT_TRUE(p.drive.ran) << p.drive.failure;
    EXPECT_EQ(p.drive.profile, "openbve");
    EXPECT_EQ(p.drive.specFrom, "train.dat");
    EXPECT_GT(p.drive.frames, 5000u);
    // The lamps and gauges it does not wire are a note, with what each held.
    const std::vector<Finding> notWired = Check(side, {"slot-not-wired"});
    ASSERT_EQ(notWired.size(), 1u);
    EXPECT_EQ(notWired[0].file, "ats.cfg");
    // Slots 0, 10 and 11 are missing from the list because the guide's panel wires them.
    EXPECT_NE(notWired[0].message.find("panel slots 1 to 5, 8 and 9 during the drive (1: 0 and 1; "
                                       "2: always 0"),
              std::string::npos)
        << notWired[0].message;
}

TEST_F(PluginCodeTest, EachMistakeOfTheWiringIsFoundWhereItIs) {
    Write("panel2.cfg",
          std::string(kGuidePanel) +
              "[PilotLamp]\n"      // 11
              "Subject = ats12\n"  // 12: never written
              "[PilotLamp]\n"      // 13
              "Subject = ats10\n"  // 14: the sweep on a lamp
              "[Needle]\n"         // 15
              "Subject = ats10\n"  // 16: a range the sweep leaves
              "Minimum = 0\n"
              "Maximum = 400\n"
              "[DigitalNumber]\n"    // 19
              "Subject = ats10\n"    // 20: negative values
              "[DigitalNumber]\n"    // 21
              "Subject = ats10d2\n"  // 22: a digit, blank below 100
              "[Needle]\n"           // 23
              "Subject = ats10\n");  // 24: openBVE's default, 0 to 1000
    // This replaces the fixture's full sound.cfg. Slot 13 has a file but is not played, and the
    // played slots other than 0 lose theirs, which gives one finding of each kind.
    Write("sound.cfg", "Version 1.0\n[Ats]\n0 = s0.wav\n13 = s13.wav\n");
    // The file exists, so the entry's only mistake is that its slot is not played.
    Write("s13.wav");
    InProcessSide side(linked_);
    struct Case {
        const char* id;
        const char* file;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {"slot-never-written", "panel2.cfg", 12,
         "ats12 is never written by plugin.dll during the drive"},
        {"slot-never-written", "sound.cfg", 4,
         "sound slot 13 (s13.wav) is never written by plugin.dll during the drive"},
        {"lamp-values", "panel2.cfg", 14, "[PilotLamp] Subject = ats10 is fed -"},
        {"gauge-range", "panel2.cfg", 16, "which leaves the range 0 to 400 of its Minimum"},
        {"gauge-range", "panel2.cfg", 20, "a digital number has no image for a value below 0"},
        {"gauge-range", "panel2.cfg", 24, "range 0 to 1000 of its Minimum and Maximum (openBVE's"},
        {"sound-without-file", "ats.cfg", 1, "plays sound slots 1, 7 to 12 and 101 during"},
    };
    const std::vector<Finding> found = Check(side);
    for (const Case& c : cases) {
        // Looks for a match anywhere in the list, so neither the order of the findings nor further
        // ones matter. The text need only be a part of the message.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const Finding& f) {
            return f.row->id == std::string(c.id) && f.file == c.file && f.line == c.line &&
                   f.message.find(c.text) != std::string::npos;
        });
        EXPECT_TRUE(seen) << c.id << " at " << c.file << ":" << c.line << " (" << c.text << ")";
    }
    // A digit of the slot is blank below 100, or 0 to 9: nothing on line 22.
    for (const Finding& f : found) {
        // The search above cannot notice a finding too many, so the line that must stay quiet is
        // tested by itself.
        EXPECT_FALSE(f.file == "panel2.cfg" && f.line == 22) << f.message;
    }
}

// Faults on the first key that openBVE sends beyond BVE 4's sixteen.
class HighKeyFault final : public QuietPlugin {
  public:
    void KeyDown(std::int32_t key) override {
        // Keys 0 to 15 pass and key 16 throws. A drive that sends only sixteen keys would not meet
        // the fault, so this also shows that the openBVE keys are played.
        if (key > 15) throw PluginFault{"KeyDown faulted: access violation"};
    }
};

TEST_F(PluginCodeTest, AFaultDuringTheDriveIsAnErrorWithTheCall) {
    Write("panel2.cfg", kGuidePanel);
    HighKeyFault faulty;
    InProcessSide side(faulty);
    const std::vector<Finding> found = Check(side, {"drive-fault"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].message.find("discovery drive:"), std::string::npos) << found[0].message;
    EXPECT_NE(found[0].message.find("KeyDown faulted"), std::string::npos);
    // The fault answers the drive-fault row although the drive broke off. A slot not written so
    // far might have been written later, so slot-never-written stays unchecked.
    EXPECT_EQ(NotChecked("drive-fault"), "");
    EXPECT_NE(NotChecked("slot-never-written").find("did not reach its end"), std::string::npos);
}

TEST_F(PluginCodeTest, TheValidatorsFailuresAndWarningsAreFindingsAndBlockTheDrive) {
    Write("panel2.cfg", kGuidePanel);
    InProcessSide side(linked_);
    // One warning and one failure, so that the two rows can be told apart. The findings keep the
    // order of these lines: the warning is found[0], the failure found[1].
    side.validation = {{"version-resource", "file", "WARN", "no version resource"},
                       {"exports", "exports", "FAIL", "Elapse is missing"}};
    const std::vector<Finding> found =
        Check(side, {"plugin-validation", "plugin-validation-warning"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::string(found[0].row->id), "plugin-validation-warning");
    EXPECT_NE(found[1].message.find("fails the validator's exports check: Elapse is missing"),
              std::string::npos);
    EXPECT_NE(found[1].fix.find("validate "), std::string::npos);
    EXPECT_EQ(side.drives, 0);
    EXPECT_NE(NotChecked("slot-never-written").find("exports check failed"), std::string::npos);
}

TEST_F(PluginCodeTest, AValidatorThatSkippedAllAndADriveThatCouldNotBePlayedCheckedNothing) {
    Write("panel2.cfg", kGuidePanel);
    InProcessSide side(linked_);
    // A skipped check is no failure and does not block the drive. That is why the drive-fault row
    // below gives the drive's own error as its reason, not the validator's.
    side.validation = {{"load", "exports", "SKIP", "could not run: no child process"}};
    side.driveError = "cannot start the child process";
    EXPECT_TRUE(Check(side, {"drive-fault", "plugin-validation"}).empty());
    EXPECT_EQ(NotChecked("plugin-validation"),
              "the validator did not run: its checks could not run: could not run: no child "
              "process");
    EXPECT_EQ(NotChecked("drive-fault"),
              "the drive could not be played: cannot start the child process");
}

TEST_F(PluginCodeTest, ADllNotLoadedHereLeavesItsRowsNotCheckedWithTheCommandThatChecksThem) {
    Write("panel2.cfg", kGuidePanel);
    Write("plugin.dll", DllHeaders(train::kMachineX64));
    Write("ats.cfg", "plugin.dll");
    // argv needs writable strings, hence arrays and not literals. The folder's name has a space,
    // so that the suggested command must show it in quotes.
    char program[] = "atshost", command[] = "check-train", folder[] = "train folder";
    char* argv[] = {program, command, folder};
    const auto filesOnly = FilesOnlySide(3, argv);
    // A 64-bit DLL in ats.cfg is refused before anything loads it.
    Check(*filesOnly);
    EXPECT_EQ(NotChecked("slot-never-written"), "no DLL the train names can be loaded");
    Write("plugin.dll", DllHeaders(train::kMachineI386));
    // The same side with a 32-bit DLL: now the train has a DLL that could be loaded, and the
    // reason comes from the side instead, with the command to run. Only run_ is read, so the
    // returned findings are dropped.
    Check(*filesOnly);
    for (const char* id : {"plugin-validation", "drive-fault", "gauge-range"}) {
        EXPECT_EQ(NotChecked(id),
                  "this build reads the train's files alone; atshost.exe loads the DLL: "
                  "tools/wine.sh dist/atshost.exe check-train 'train folder'")
            << id;
    }
    EXPECT_EQ(run_->plugins.at(0).validateCommand,
              "tools/wine.sh dist/atshost.exe validate " + Folder() + "/plugin.dll");
}

TEST(DiscoveryDriveTest, PressesEveryKeyTheHostSendsAndStartsInEachPosition) {
    for (const char* profile : {"openbve", ""}) {
        Scenario s;
        std::vector<std::string> errors;
        ASSERT_TRUE(
            ParseScenario(DiscoveryDriveText(kDriveDefaultSpec, profile), kDriveName, s, errors))
            << errors[0];
        EXPECT_EQ(s.host, profile);
        std::vector<int> down, up, starts;
        StatementStream stream(s);
        for (Statement st; stream.Next(st);) {
            if (st.op != Op::Call) continue;
            if (st.call == Call::KeyDown) down.push_back(st.args[0]);
            if (st.call == Call::KeyUp) up.push_back(st.args[0]);
            if (st.call == Call::Start) starts.push_back(st.word);
        }
        const int keys = std::string(profile) == "openbve" ? 39 : 16;
        // The count is asserted first because down.back() needs at least one key. For openbve the
        // keys end at 38, without a profile at 15.
        ASSERT_EQ(down.size(), static_cast<std::size_t>(keys));
        // Compares order as well as content: each key pressed is let go, in the order of the
        // presses.
        EXPECT_EQ(down, up);
        EXPECT_EQ(down.back(), keys - 1);
        EXPECT_EQ(starts.size(), 4u);
        EXPECT_GT(s.plannedRunMs, 100000);
    }
}

}  // namespace
}  // namespace atshost::checktrain
