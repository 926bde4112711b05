// Recordings replayed, imported and explained. The recordings are made here, of the host
// scenarios under each host profile: the calls the plug-in got, logged between the run loop and
// the linked plug-in, written with the recorder's own writer.
//
//   replay and import       the plug-in gets the very calls it got, arrays and all, answer for
//                           answer as recorded; an answer that differs is named by frame, time
//                           and slot; a fault comes on the call that never returned
//   refused recordings      a load that reached no plug-in, damage, a newer format: the byte
//   explain                 each host's recording matches its own profile and no other; what a
//                           recording shows against a profile, row by row
//   version resource        a host's VS_VERSIONINFO read for the line that names it
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/commands/explain/HostBehaviour.h"
#include "host/commands/explain/ProfileMatch.h"
#include "host/hosts/HostProfile.h"
#include "host/linked/LinkedPlugin.h"
#include "host/outputs/Summary.h"
#include "host/recording/LoggingPlugin.h"
#include "host/recording/VersionResource.h"
#include "host/run/Run.h"
#include "host/scenario/RecordingStatements.h"
#include "host/scenario/StatementText.h"
#include "tests/recorder/CallsRecording.h"

namespace atshost {
namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("replay-test-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct Played {
    RunReport report;
    std::vector<RecordedCall> calls;  // as the plug-in got them
};

// The scenario played on a fresh load of the linked plug-in (or of plugin, in front of it), the
// calls logged as the plug-in gets them.
Played Play(const Scenario& scenario, const HostProfile* host, Plugin* plugin = nullptr) {
    LinkedPlugin linked;
    linked.Reload();
    LoggingPlugin log(plugin != nullptr ? *plugin : linked);
    RunOptions options;
    options.host = host;
    Played p;
    PlayScenario(scenario, log, options, p.report);
    p.calls = log.calls();
    return p;
}

Scenario Read(const std::string& path) {
    Scenario s;
    std::vector<std::string> errors;
    EXPECT_TRUE(ReadScenario(path, s, errors)) << (errors.empty() ? "" : errors[0]);
    return s;
}

// The recording as atshost import writes it.
std::string Imported(const std::string& path) {
    RecordingStatements statements(RecordedChecks::kWritten);
    std::string error, text;
    EXPECT_TRUE(statements.Open(path, error)) << error;
    for (Statement s{}; statements.Next(s);) text += StatementText(s) + "\n";
    EXPECT_EQ(statements.error(), "");
    return text;
}

std::uint64_t Answers(const std::vector<RecordedCall>& calls) {
    std::uint64_t n = 0;
    for (const RecordedCall& c : calls) {
        n += c.returned &&
             (c.exportIndex == ats::kElapse || c.exportIndex == ats::kGetPluginVersion);
    }
    return n;
}

// The scenario a profile's behaviour is shown by: scenarios/host-NAME.scenario.
std::string HostScenario(const HostProfile& p) {
    return std::string(HALVERN_SCENARIOS) + "/host-" + std::string(p.name) + ".scenario";
}

// ---- Replay and import ----------------------------------------------------------------------

TEST(Replay, ThePluginGetsTheRecordedCallsAndAnswersAsRecorded) {
    struct Case {
        std::string scenario;
        const HostProfile* host;
    };
    std::vector<Case> cases = {
        {std::string(HALVERN_SCENARIOS) + "/load-and-restart.scenario", nullptr}};
    for (int i = 0; i < kHostProfileCount; ++i) {
        if (std::filesystem::exists(HostScenario(kHostProfiles[i]))) {
            cases.push_back({HostScenario(kHostProfiles[i]), &kHostProfiles[i]});
        }
    }
    ASSERT_GE(cases.size(), 5u);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const Played original = Play(Read(c.scenario), c.host);
        // Closed and cut short in turn: both replay alike.
        RecordingShape shape;
        shape.closed = ++n % 2 == 0;
        const std::string path = WriteFile("played.atsrec", RecordingOf(original.calls, shape));
        const Scenario recording = Read(path);
        ASSERT_TRUE(recording.recording.has_value());
        const Played replayed = Play(recording, nullptr);
        EXPECT_EQ(FirstDifference(original.calls, replayed.calls, CallComparison::kEverything), "");
        EXPECT_TRUE(replayed.report.completed);
        EXPECT_EQ(replayed.report.failed, 0u) << replayed.report.failures[0];
        EXPECT_EQ(replayed.report.held, Answers(original.calls));

        Scenario imported;
        std::vector<std::string> errors;
        const std::string text = Imported(path);
        ASSERT_TRUE(ParseScenario(text, "imported.scenario", imported, errors)) << errors[0];
        const Played fromText = Play(imported, nullptr);
        EXPECT_EQ(FirstDifference(original.calls, fromText.calls, CallComparison::kEverything), "");
        EXPECT_EQ(fromText.report.failed, 0u) << fromText.report.failures[0];
        EXPECT_GT(fromText.report.held, 0u);
        std::filesystem::remove(path);
    }
}

// A build of the plug-in that writes panel[6] from its third frame on, which ours never does.
class Tampered final : public Plugin {
  public:
    explicit Tampered(Plugin& p) : p_(p) {}
    void Load() override { p_.Load(); }
    void Dispose() override { p_.Dispose(); }
    std::int32_t GetPluginVersion() override { return p_.GetPluginVersion(); }
    void SetVehicleSpec(const ats::VehicleSpec& s) override { p_.SetVehicleSpec(s); }
    void Initialize(std::int32_t v) override { p_.Initialize(v); }
    ats::HandleCommand Elapse(const ats::VehicleState& v, std::int32_t* panel,
                              std::int32_t* sound) override {
        if (++frames_ == faultAt) throw PluginFault{"Elapse faulted: access violation"};
        const ats::HandleCommand c = p_.Elapse(v, panel, sound);
        if (frames_ >= 3 && faultAt == 0) panel[6] = 7;
        return c;
    }
    void SetPower(std::int32_t v) override { p_.SetPower(v); }
    void SetBrake(std::int32_t v) override { p_.SetBrake(v); }
    void SetReverser(std::int32_t v) override { p_.SetReverser(v); }
    void KeyDown(std::int32_t v) override { p_.KeyDown(v); }
    void KeyUp(std::int32_t v) override { p_.KeyUp(v); }
    void HornBlow(std::int32_t v) override { p_.HornBlow(v); }
    void DoorOpen() override { p_.DoorOpen(); }
    void DoorClose() override { p_.DoorClose(); }
    void SetSignal(std::int32_t v) override { p_.SetSignal(v); }
    void SetBeaconData(const ats::BeaconData& b) override { p_.SetBeaconData(b); }
    void Reload() override { p_.Reload(); }
    int faultAt = 0;  // the Elapse that faults, from 1; 0: none

  private:
    Plugin& p_;
    int frames_ = 0;
};

TEST(Replay, TheFirstDifferentAnswerIsNamedByItsFrameTimeAndSlot) {
    const Played original = Play(Read(HostScenario(DefaultHostProfile())), nullptr);
    const std::string path = WriteFile("differs.atsrec", RecordingOf(original.calls));
    const Scenario recording = Read(path);
    LinkedPlugin linked;
    linked.Reload();
    Tampered other(linked);
    const Played replayed = Play(recording, nullptr, &other);
    // The third frame is the recording's call 8: Load, SetVehicleSpec, Initialize, Elapse,
    // Initialize, Elapse, Initialize, SetBrake, Elapse.
    ASSERT_EQ(replayed.report.failures.size(), 1u);
    EXPECT_EQ(replayed.report.failures[0],
              path + ":9: frame 3 (32 ms): panel[6] recorded 0, replayed 7");
    EXPECT_EQ(replayed.report.failed, 6u);  // frames 3 to 8 keep the host's array so
    const std::string summary = Summarize(recording, replayed.report);
    EXPECT_NE(summary.find("answers as recorded: 3 the same, 6 different\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("  and 5 more answers differ\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("recording: the recording was cut short at byte "), std::string::npos)
        << summary;
    std::filesystem::remove(path);
}

TEST(Replay, ACallThatNeverReturnedIsMadeAgainAndFaultsThere) {
    Played original = Play(Read(HostScenario(DefaultHostProfile())), nullptr);
    // The host crashed inside the fifth frame, the recording's call 14.
    std::vector<RecordedCall> calls;
    int frames = 0;
    for (const RecordedCall& c : original.calls) {
        calls.push_back(c);
        if (c.exportIndex == ats::kElapse && ++frames == 5) break;
    }
    ASSERT_EQ(calls.size(), 14u);
    calls.back().returned = false;
    const std::string path = WriteFile("crash.atsrec", RecordingOf(calls));
    const Scenario recording = Read(path);
    EXPECT_NE(recording.recording->end.find("in call 14 (Elapse), which never returned"),
              std::string::npos)
        << recording.recording->end;

    LinkedPlugin linked;
    linked.Reload();
    Tampered faulty(linked);
    faulty.faultAt = 5;
    const Played replayed = Play(recording, nullptr, &faulty);
    EXPECT_EQ(replayed.report.fault, path + ":14: Elapse faulted: access violation");
    EXPECT_FALSE(replayed.report.completed);
    // A build without the fault plays the call, with no answer recorded to compare it with.
    const Played fixed = Play(recording, nullptr);
    EXPECT_TRUE(fixed.report.completed);
    EXPECT_EQ(fixed.report.failed, 0u);
    EXPECT_EQ(fixed.report.frames, 5u);
    EXPECT_EQ(fixed.report.held, 4u);
    std::filesystem::remove(path);
}

// ---- Refused recordings ---------------------------------------------------------------------

TEST(Replay, ARecordingThatCannotBeReplayedIsRefusedWithTheByteWhereItFails) {
    const Played original = Play(Read(HostScenario(DefaultHostProfile())), nullptr);
    RecordingShape noPlugin;
    noPlugin.outcome = atsrec::Outcome::kNoSettings;
    RecordingShape closed;
    closed.closed = true;
    std::vector<std::uint8_t> cut = RecordingOf(original.calls, closed);
    cut.resize(cut.size() - 20);  // into the last Elapse's return
    std::vector<std::uint8_t> newer = RecordingOf(original.calls);
    newer[8] = 2;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"no-plugin", RecordingOf(original.calls, noPlugin),
         ": byte 91: load 1 of the recorder passed the calls to no plug-in: The calls are passed "
         "on. (atshost explain shows what the host did)"},
        {"cut", cut, "is cut short: the file ends before byte "},
        {"newer", newer, ": byte 8: a recording of format version 2, made by a newer recorder"},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFile(c.name, c.bytes);
        Scenario s;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadScenario(path, s, errors)) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].rfind(path + ": byte ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        std::filesystem::remove(path);
    }
}

// ---- Explain ---------------------------------------------------------------------------------

TEST(Explain, EachHostsRecordingMatchesItsOwnProfileAndNoOtherAsWell) {
    const std::span<const HostProfile> profiles(kHostProfiles,
                                                static_cast<std::size_t>(kHostProfileCount));
    int explained = 0;
    for (const HostProfile& p : profiles) {
        if (!std::filesystem::exists(HostScenario(p))) continue;
        SCOPED_TRACE(p.name);
        const Played original = Play(Read(HostScenario(p)), &p);
        const std::string path = WriteFile("explain.atsrec", RecordingOf(original.calls));
        HostBehaviour b;
        std::string error;
        ASSERT_TRUE(ObserveRecording(path, b, error)) << error;
        const std::vector<ProfileFit> fits = FitProfiles(b, profiles);
        ASSERT_FALSE(fits.empty());
        const auto own = std::find_if(fits.begin(), fits.end(),
                                      [&](const ProfileFit& f) { return f.profile == &p; });
        ASSERT_NE(own, fits.end());
        EXPECT_EQ(own->differences, 0) << DescribeFits(fits);
        // Another without differences either shows fewer of its rows in the recording or calls
        // a plug-in the same way in every row a recording shows (bve5 and bve6 play as bve4).
        const auto sameRows = [](const ProfileFit& a, const ProfileFit& b) {
            for (std::size_t r = 0; r < a.rows.size(); ++r) {
                if (a.rows[r].verdict != b.rows[r].verdict) return false;
            }
            return true;
        };
        for (const ProfileFit& f : fits) {
            if (&f == &*own || f.differences != 0) continue;
            EXPECT_TRUE(f.same < own->same || sameRows(f, *own)) << f.profile->name;
        }
        const std::string described = DescribeFits(fits);
        EXPECT_TRUE(described.find("\nmatch: " + std::string(p.name) + ", with no differences") !=
                        std::string::npos ||
                    described.find(" " + std::string(p.name) + " (") != std::string::npos)
            << described;
        ++explained;
        std::filesystem::remove(path);
    }
    EXPECT_GE(explained, 4);
}

TEST(Explain, WhatARecordingShowsIsHeldAgainstEachRowWithWhy) {
    // A host of its own: Initialize 5, horn 7, a current, a frame with no time passed, a time
    // past openbve's clock, Dispose, and a 1 set back to 2.
    std::vector<RecordedCall> calls;
    const auto call = [&](int index, std::int32_t argument = 0) -> RecordedCall& {
        RecordedCall c;
        c.exportIndex = index;
        c.argument = argument;
        c.returned = true;
        calls.push_back(c);
        return calls.back();
    };
    call(ats::kLoad);
    call(ats::kInitialize, 5);
    call(ats::kHornBlow, 7);
    for (int i = 0; i < 4; ++i) {
        RecordedCall& f = call(ats::kElapse);
        f.vehicle.time = i == 2 ? 16 : 2100000000 + 16 * i;
        f.vehicle.current = 120.5f;
        if (i > 0) f.before = calls[calls.size() - 2].after;
        if (i == 2) f.before[ats::kHostArraySize + 8] = ats::kSoundContinue;
        f.after = f.before;
        if (i == 1) f.after[ats::kHostArraySize + 8] = ats::kSoundPlayOnce;
    }
    call(ats::kDispose);
    const std::string path = WriteFile("own.atsrec", RecordingOf(calls));
    HostBehaviour b;
    std::string error;
    ASSERT_TRUE(ObserveRecording(path, b, error)) << error;
    const HostProfile* openbve = FindHostProfile("openbve");
    ASSERT_NE(openbve, nullptr);
    const std::vector<ProfileFit> fits = FitProfiles(b, std::span<const HostProfile>(openbve, 1));
    std::string whys;
    for (std::size_t r = 0; r < fits[0].rows.size(); ++r) {
        if (fits[0].rows[r].verdict == Verdict::kDiffers) {
            whys += std::string(ProfileRows()[r].name) + ": " + fits[0].rows[r].why + "\n";
        }
    }
    EXPECT_EQ(
        whys,
        "Initialize values: Initialize(5) once; openbve sends -1, 0 and 1 for the three start "
        "positions\n"
        "handles after a start: 1 of 1 Initialize calls were not followed at once by "
        "SetPower, SetBrake and SetReverser; openbve sends all three handles after every "
        "start\n"
        "version check: 1 of 1 Load calls were not followed by GetPluginVersion; openbve asks "
        "for it right after Load\n"
        "horn values: HornBlow(7) once; openbve sends 1, 2 and 3 for the three horns\n"
        "Dispose: Dispose was called once; openbve never calls it\n"
        "time range: Elapse got times from 16 to 2100000048 ms; openbve's clock reads 0 to "
        "2073599999\n"
        "current: Elapse got a current other than 0 on 4 frames (the first: Elapse(time="
        "2100000000, speed=0), call 4); openbve sends 0\n");
    // A frame back in time and the same again, not a write-back: the host set the 2 itself.
    const std::string described = DescribeBehaviour(b);
    EXPECT_NE(described.find("  write-back: a sound's 1 set back to 2 before the next frame: 1 "
                             "(the first: sound[8] before frame 3); left at 1: none\n"),
              std::string::npos)
        << described;
    EXPECT_NE(described.find("  frame interval: median 16 ms, 99th percentile 16 ms (3 "
                             "intervals)\n"),
              std::string::npos)
        << described;
    EXPECT_NE(described.find("host: C:\\BVE\\BveTs.exe (i386, process 4312, started 2025-08-18 14:13:20 UTC)"),
              std::string::npos)
        << described;
    std::filesystem::remove(path);
}

// ---- Version resource -------------------------------------------------------------------------

// A block of a version resource: its head, its key, its value and its children, each part on a
// 4-byte boundary.
std::vector<std::uint8_t> Block(const std::u16string& key, const std::vector<std::uint8_t>& value,
                                bool text, const std::vector<std::vector<std::uint8_t>>& children) {
    std::vector<std::uint8_t> b(6);
    for (const char16_t c : key + u'\0') {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    while (b.size() % 4 != 0) b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    for (const auto& child : children) {
        while (b.size() % 4 != 0) b.push_back(0);
        b.insert(b.end(), child.begin(), child.end());
    }
    const auto put16 = [&](std::size_t at, std::size_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put16(0, b.size());
    put16(2, text ? value.size() / 2 : value.size());
    put16(4, text ? 1 : 0);
    return b;
}

std::vector<std::uint8_t> Utf16(const std::u16string& s) {
    std::vector<std::uint8_t> v;
    for (const char16_t c : s + u'\0') {
        v.push_back(static_cast<std::uint8_t>(c));
        v.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return v;
}

TEST(VersionResource, NamesTheHostByItsProductAndFileVersion) {
    std::vector<std::uint8_t> fixed(52, 0);
    const std::uint32_t words[] = {0xFEEF04BD,        0x10000, 0x50008,
                                   7554u << 16 | 391, 0x50008, 0x1D82};
    std::memcpy(fixed.data(), words, sizeof words);
    const auto string = [](const std::u16string& k, const std::u16string& v) {
        return Block(k, Utf16(v), true, {});
    };
    const auto table = [&](const std::u16string& id, const std::u16string& product) {
        return Block(id, {}, true,
                     {string(u"ProductName", product), string(u"ProductVersion", u"5.8"),
                      string(u"FileDescription", u"Bve trainsim \u904b\u8ee2")});
    };
    const std::vector<std::uint8_t> resource =
        Block(u"VS_VERSION_INFO", fixed, false,
              {Block(u"StringFileInfo", {}, true,
                     {table(u"041104b0", u"BVE Trainsim"), table(u"040904b0", u"Other")}),
               Block(u"VarFileInfo", {}, true,
                     {Block(u"Translation", {0x11, 0x04, 0xB0, 0x04}, false, {})})});
    VersionResource r;
    std::string why;
    ASSERT_TRUE(ReadVersionResource(resource, r, why)) << why;
    EXPECT_EQ(r.fileVersion, (std::array<std::uint16_t, 4>{5, 8, 7554, 391}));
    EXPECT_EQ(
        DescribeVersion(r),
        "BVE Trainsim 5.8 (Bve trainsim \xE9\x81\x8B\xE8\xBB\xA2), file version 5.8.7554.391");

    std::vector<std::uint8_t> damaged = resource;
    damaged[0] = 0xFF;  // longer than the bytes there are
    damaged[1] = 0x7F;
    EXPECT_FALSE(ReadVersionResource(damaged, r, why));
    EXPECT_EQ(why, "a block at byte 0 runs past its parent");
    EXPECT_FALSE(ReadVersionResource({}, r, why));
    EXPECT_EQ(why, "none");
}

}  // namespace
}  // namespace atshost
