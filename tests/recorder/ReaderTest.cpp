// The recording read back: recordings written here by the recorder's own writer (every vector
// extension this processor has), read call for call with exact values; recordings cut short at
// every byte; and bad ones, each refused with the byte where it goes wrong.
//
//   round trip                   random calls, arrays and addresses, every writer the same bytes
//   cut short                    a crash inside a call; a cut at every byte
//   bad recordings               another format, a newer version, damage, each with its byte
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/recording/LoggingPlugin.h"
#include "host/recording/Recording.h"
#include "recorder/RecordingFormat.h"
#include "recorder/Writer.h"
#include "tests/recorder/RecordingBuilder.h"

#include <unistd.h>

namespace atshost {
namespace {

using namespace atsrec;

// The process id in the name keeps test processes that run at once out of each other's files. The
// unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path goes to a reader.
std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("recorder-reader-" + std::to_string(::getpid()) + "-" + name))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Everything one reading gives, copied out of the reader so that it outlives both the reader and
// the file. When the file does not open, only error is filled in.
struct Read {
    bool opened = false;
    std::string error;
    RecordedHost host;
    std::vector<RecordedSession> sessions;
    std::vector<RecordedCall> calls;
    RecordingEnd end;
    std::string described;
};

// Writes the bytes to a file, drains it through a RecordingReader and removes it, whether or not
// it opened.
Read ReadBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = WriteFile(name, bytes);
    Read r;
    RecordingReader reader;
    r.opened = reader.Open(path, r.error);
    if (r.opened) {
        // Next returns false at a good end and at damage alike, so the calls read up to that point
        // are kept and error() is asked only after the loop to tell the two apart.
        for (RecordedCall c; reader.Next(c);) r.calls.push_back(c);
        r.error = reader.error();
        r.host = reader.host();
        r.sessions = reader.sessions();
        r.end = reader.end();
        r.described = reader.DescribeEnd();
    }
    std::filesystem::remove(path);
    return r;
}

// Clocks, threads and panel addresses are compared one by one here, so a mismatch names the call,
// counted from 1 as in the reader's own messages.
void ExpectSameCalls(const std::vector<RecordedCall>& expected,
                     const std::vector<RecordedCall>& got) {
    EXPECT_EQ(FirstDifference(expected, got, CallComparison::kEverything), "");
    // Stopping at the shorter list keeps a reading with missing or extra calls from indexing past
    // either end.
    for (std::size_t i = 0; i < std::min(expected.size(), got.size()); ++i) {
        EXPECT_EQ(expected[i].clock, got[i].clock) << "call " << i + 1;
        EXPECT_EQ(expected[i].thread, got[i].thread) << "call " << i + 1;
        EXPECT_EQ(expected[i].panelAddress, got[i].panelAddress) << "call " << i + 1;
    }
}

// ---- Round trip ----------------------------------------------------------------------------

// Random calls of every kind; before each Elapse the host changes some slots (a write-back, a
// preset) or hands over the other pair of arrays, and the plug-in changes some in it.
void RandomDrive(RecordingBuilder& b, unsigned seed, int calls) {
    // The seed alone decides the drive, so two builders driven with the same seed get the same
    // calls, which the comparison of the vector writers depends on.
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ats::VehicleState v{};
    ats::HandleCommand h{};
    for (int i = 0; i < calls; ++i) {
        // About three calls in four are something other than Elapse: of 3000 calls, some 750 are
        // frames.
        if (pick(4) != 0) {
            int index = pick(ats::kExportCount);
            // Elapse needs a vehicle state and arrays, which Call is not given, so a drawn Elapse
            // becomes SetPower.
            if (index == ats::kElapse) index = ats::kSetPower;
            b.Call(index, static_cast<std::int32_t>(random()), pick(20) == 0 ? 12 : 8);
            continue;
        }
        v.time += 16;
        if (pick(3) == 0) v.location += 0.25;
        // Sevenths mostly have no exact binary form, so they fill the float's low bits and a value
        // that lost precision on the way would show.
        if (pick(3) == 0) v.speed = static_cast<float>(pick(1000)) / 7.0f;
        if (pick(10) == 0) {  // the odd bit patterns: a signalling NaN, minus zero
            const std::uint32_t nan = 0x7F800001u;
            // Copying the bits avoids passing the value through a float operation, which may turn
            // a signalling NaN into a quiet one. Since v is kept between frames, the odd values
            // stay for the later ones too.
            std::memcpy(&v.brakeCylinderPressure, &nan, 4);
            v.current = -0.0f;
        }
        if (pick(5) == 0) h.brake = pick(10);
        if (pick(7) == 0) h.constantSpeed = pick(3);
        // Copying the values over before switching means that only the addresses differ, so a move
        // has to be recorded even when no slot changed with it.
        if (pick(6) == 0) {  // fresh arrays, with the host's values copied in
            const int other = b.panel == b.panels[0] ? 1 : 0;
            std::copy_n(b.panel, ats::kHostArraySize, b.panels[other]);
            std::copy_n(b.sound, ats::kHostArraySize, b.sounds[other]);
            b.panel = b.panels[other];
            b.sound = b.sounds[other];
        }
        for (int k = pick(4); k > 0; --k) b.sound[pick(ats::kHostArraySize)] = 2;
        // Usually 0 to 5 slots change, but about one frame in twelve makes 512 random writes, so
        // that records with very many changed blocks are covered too. Slots can repeat, so fewer
        // than 512 may really change.
        const int changes = pick(12) == 0 ? 512 : pick(6);
        b.Elapse(v, h, [&](std::int32_t* panel, std::int32_t* sound) {
            for (int k = 0; k < changes; ++k) {
                // One number covers both arrays, the panel first: with 256 slots in each, 10 is
                // panel[10] and 300 is sound[44].
                const int slot = pick(2 * ats::kHostArraySize);
                (slot < ats::kHostArraySize ? panel[slot] : sound[slot - ats::kHostArraySize]) =
                    static_cast<std::int32_t>(random());
            }
        });
    }
}

TEST(RecordingReader, ReadsBackEveryCallWithExactValues) {
    RecordingBuilder b;
    RandomDrive(b, 1, 3000);
    // The close record has to be written before SetEnd, because the end is expected to lie behind
    // it, at the builder's full size.
    b.Close();
    b.SetEnd();
    const Read r = ReadBytes("round-trip", b.Bytes());
    ASSERT_TRUE(r.opened) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.host.executable, "C:\\BVE\\BveTs.exe");
    EXPECT_EQ(r.host.processId, 1234u);
    ASSERT_EQ(r.sessions.size(), 1u);
    EXPECT_EQ(r.sessions[0].plugin, "C:\\Train\\Halvern_ats.dll");
    // The expected scale is 0.002 seconds over 23000 clock units, about 87 ns a unit or 11.5 units
    // a microsecond.
    EXPECT_DOUBLE_EQ(r.sessions[0].SecondsPerClock(), 0.002 / 23000);
    ExpectSameCalls(b.calls(), r.calls);
    EXPECT_TRUE(r.end.closed);
    EXPECT_EQ(r.end.offset, b.Size());
    EXPECT_EQ(r.described, "the recording ends at byte " + std::to_string(b.Size()) +
                               ", where the recorder was unloaded");
}

// Many times the reader's piece of the file, with records across every piece's end.
TEST(RecordingReader, ReadsARecordingMuchLargerThanWhatItHoldsAtOnce) {
    RecordingBuilder b;
    ats::VehicleState v{};
    const ats::HandleCommand none{};
    for (int i = 0; i < 6000; ++i) {
        v.time += 16;
        const RecordingBuilder::Change plugin = [i](std::int32_t* panel, std::int32_t* sound) {
            // Odd k goes to the panel and even k to the sound array, 50 writes each. As 7 shares
            // no factor with the array size of 256, the 100 slots of a frame are all different,
            // which makes each record large.
            for (int k = 0; k < 100; ++k) {
                std::int32_t* array = k % 2 != 0 ? panel : sound;
                const int slot = (i + 7 * k) % ats::kHostArraySize;
                array[slot] = i * k;
            }
        };
        b.Elapse(v, none, plugin);
    }
    // Guards the test's premise: 6000 frames must average more than 524 bytes each. If the format
    // became more compact, this would fail rather than let the test pass without crossing a
    // piece's end.
    ASSERT_GT(b.Size(), 3u << 20);  // three of the reader's pieces of 1 MiB
    const Read r = ReadBytes("large", b.Bytes(1));
    ASSERT_EQ(r.error, "");
    ExpectSameCalls(b.calls(), r.calls);
}

TEST(RecordingReader, EveryVectorWriterWritesTheSameBytes) {
    std::vector<ElapseWriters> writers = {PlainElapseWriters()};
    // A vector writer is added only if the processor supports its instructions, since running it
    // elsewhere would crash the test.
    if (SupportedVectors() >= Vectors::kSse2) writers.push_back(Sse2ElapseWriters());
    if (SupportedVectors() >= Vectors::kAvx2) writers.push_back(Avx2ElapseWriters());
    std::vector<std::uint8_t> first;
    for (const ElapseWriters& w : writers) {
        RecordingBuilder b(w);
        RandomDrive(b, 7, 2000);
        // The plain writer comes first in the list, so its bytes become the reference for the
        // others.
        if (first.empty()) {
            first = b.Bytes();
        } else {
            EXPECT_TRUE(b.Bytes() == first)
                << w.name << " writes other bytes than " << writers[0].name;
        }
    }
    // Skipping comes after the comparisons, so a difference found above still fails the test; the
    // skip only shows that not every writer was compared.
    if (writers.size() < 3)
        GTEST_SKIP() << "this processor lacks AVX2 or SSE2: fewer writers compared";
}

TEST(RecordingReader, StartsEachLoadOfTheRecorderAfresh) {
    RecordingBuilder b;
    b.panel[3] = 5;
    b.Elapse({}, {1, 2, 3, 0}, [](std::int32_t* panel, std::int32_t*) { panel[4] = 9; });
    b.Close();
    b.Session();  // loaded again: the deltas start from zeros
    // The first load left 9 in this slot. A writer that starts from zeros sees no change in a 0
    // here, so a reader that kept the old load's values would wrongly give 9.
    b.panel[4] = 0;
    b.Call(ats::kLoad);
    b.Elapse({}, {1, 2, 3, 0}, [](std::int32_t*, std::int32_t*) {});
    const Read r = ReadBytes("reload", b.Bytes(64));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.sessions.size(), 2u);
    ExpectSameCalls(b.calls(), r.calls);
    // Sessions count from 0, so the last call belongs to the second load.
    EXPECT_EQ(r.calls.back().session, 1);
    // The first Elapse of a load has no earlier one to compare addresses with, so it must not
    // count as a move.
    EXPECT_FALSE(r.calls.back().arraysMoved);
    EXPECT_FALSE(r.end.closed);
}

// ---- Cut short -------------------------------------------------------------------------------

TEST(RecordingReader, ACrashInsideACallLeavesEveryCallBeforeItAndItsArguments) {
    RecordingBuilder b;
    ats::VehicleState v{};
    v.speed = 1.0f;
    // Each frame leaves its own number in panel[0], which lets the check on the unfinished call
    // tell exactly which return the reader last applied.
    for (int i = 1; i <= 999; ++i) {
        v.time = 16 * i;
        b.Elapse(v, {}, [&](std::int32_t* panel, std::int32_t*) { panel[0] = i; });
    }
    v.location = 2.5;
    v.time = 16000;
    b.Elapse(v, {}, nullptr, false);  // the plug-in never returned
    // The system writes out what was stored; past it the file's grown part is zeros.
    const Read r = ReadBytes("crash", b.Bytes(4096));
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.calls.size(), 1000u);
    ExpectSameCalls(b.calls(), r.calls);
    EXPECT_TRUE(r.calls[998].returned);
    EXPECT_FALSE(r.calls.back().returned);
    EXPECT_EQ(r.calls.back().vehicle.time, 16000);
    const double location = r.calls.back().vehicle.location;  // packed: no reference to it
    EXPECT_EQ(location, 2.5);
    // The array as the host passed it to call 1000 still holds what the plug-in wrote in call 999,
    // so the reader must carry that return's changes forward.
    EXPECT_EQ(r.calls.back().before[0], 999);
    EXPECT_TRUE(r.end.inCall);
    EXPECT_EQ(r.described, "the recording was cut short at byte " + std::to_string(b.Size()) +
                               ", in call 1000 (Elapse), which never returned");
}

TEST(RecordingReader, AHostThatGoesOnAfterAFaultLeavesThatCallUnreturned) {
    RecordingBuilder b;
    b.Elapse({}, {}, nullptr, false);
    b.Call(ats::kSetPower, 3);
    const Read r = ReadBytes("went-on", b.Bytes(16));
    ASSERT_EQ(r.error, "");
    ExpectSameCalls(b.calls(), r.calls);
    // Only the last call decides this: SetPower returned, so the recording does not end inside a
    // call, although the Elapse before it never returned.
    EXPECT_FALSE(r.end.inCall);
    EXPECT_EQ(r.described, "the recording was cut short at byte " + std::to_string(b.Size()) +
                               ", after call 2 returned: the process ended without unloading the "
                               "recorder");
}

TEST(RecordingReader, ACutAtAnyByteGivesTheWholeCallsBeforeItOrSaysWhereItBreaks) {
    RecordingBuilder b;
    RandomDrive(b, 3, 60);
    const std::vector<std::uint8_t> whole = b.Bytes();
    // The shortest file that must open: the 64-byte header, 5 bytes in front of the host block's
    // content, a 2-byte length, the 16 characters of the executable's path and the 4-byte size of
    // an empty version resource, 91 bytes in all.
    const std::size_t headerAndHost = sizeof(FileHeader) + 5 + 2 + 16 + 4;
    // The last round cuts nothing, so the whole recording is held to the same checks.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const Read r =
            ReadBytes("cut", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
        if (cut < headerAndHost) {
            // A cut this early may be refused by Open or reported only by Next; either will do, as
            // long as there is an error.
            EXPECT_FALSE(r.opened && r.error.empty()) << cut;
            continue;
        }
        ASSERT_TRUE(r.opened) << cut << ": " << r.error;
        // Whole calls only, each as written; a call cut inside its return counts as unreturned.
        ASSERT_LE(r.calls.size(), b.calls().size()) << cut;
        for (std::size_t i = 0; i < r.calls.size(); ++i) {
            const bool last = i + 1 == r.calls.size();
            // Only the last call may lack its return. Its arguments are still compared, but not
            // what the plug-in would have given back.
            if (last && !r.calls[i].returned) {
                EXPECT_EQ(FirstDifference({b.calls()[i]}, {r.calls[i]}, CallComparison::kCallsOnly),
                          "")
                    << cut;
            } else {
                EXPECT_EQ(
                    FirstDifference({b.calls()[i]}, {r.calls[i]}, CallComparison::kEverything), "")
                    << cut;
            }
        }
        // No error is also a valid result, for instance when the cut falls between two records. If
        // there is one, it must name a byte and say that the recording was cut short.
        if (!r.error.empty()) {
            EXPECT_NE(r.error.find(": byte "), std::string::npos) << r.error;
            EXPECT_NE(r.error.find("cut short"), std::string::npos) << r.error;
        }
    }
}

// ---- Bad recordings ----------------------------------------------------------------------------

TEST(RecordingReader, RefusesOtherFilesAndNewerVersionsSayingWhere) {
    RecordingBuilder b;
    b.Call(ats::kLoad);
    std::vector<std::uint8_t> good = b.Bytes(8);
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bad = good;
        bad[at] = value;
        return bad;
    };
    std::vector<std::uint8_t> text = good;
    text.erase(text.begin() + 6);  // CR LF became LF
    // The last record to be damaged starts 6 bytes before the builder's end, so overwriting that
    // byte replaces its tag.
    const std::string call = std::to_string(b.Size() - 6);
    // The single-byte cases change the low byte of a little-endian field: at byte 8 version 1
    // becomes 2, and at byte 12 the i386 machine 0x014C becomes 0x014D.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a recording made by AtsRecorder.dll (the file is empty)"},
        {"other",
         {'M', 'Z', 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0},
         "not a recording made by AtsRecorder.dll (it is too short)"},
        {"short",
         {good.begin(), good.begin() + 40},
         "byte 40: the recording's header is cut short (40 of 64 bytes)"},
        {"text", text,
         "byte 0: the recording's line ends were changed (it was copied as text); copy it again "
         "as a binary file"},
        {"newer", with(8, 2),
         "byte 8: a recording of format version 2, made by a newer recorder; this atshost reads "
         "version 1: use a newer atshost"},
        {"machine", with(12, 0x4D), "byte 12: machine 0x014D, neither i386 nor x86-64"},
        {"tag", with(b.Size() - 6, 0x7F), "unknown record tag 0x7F"},
    };
    for (const auto& c : cases) {
        const Read r = ReadBytes(c.name, c.bytes);
        // Some files are refused by Open and others only once their records are read, so a case
        // fails here only if neither step reports an error.
        EXPECT_FALSE(r.opened && r.error.empty()) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
    // The table holds fixed texts, while this offset depends on the builder's size, so the
    // position in the message is checked separately.
    const Read tag = ReadBytes("tag", with(b.Size() - 6, 0x7F));
    EXPECT_NE(tag.error.find(": byte " + call + ": unknown record tag"), std::string::npos)
        << tag.error;
}

TEST(RecordingReader, RefusesDamagedRecordsSayingWhere) {
    RecordingBuilder b;
    b.Elapse({}, {}, [](std::int32_t* panel, std::int32_t* sound) {
        panel[9] = 1;
        sound[0] = 1;
    });
    b.Close();
    // The header must name the end here, because the truncated case expects the message to quote
    // it.
    b.SetEnd();
    const std::vector<std::uint8_t> good = b.Bytes();
    // The return's array changes: count, then panel block 1 (slot 9) and sound block 32.
    const std::size_t returned = good.size() - sizeof(CloseRecord) - (2 + 1 + 2 * (2 + 4));
    // Confirms the offset worked out above before bytes are patched relative to it. From the tag,
    // +1 is the parts, +2 the count, +3 the first block's index, +4 its slot bits, +5 to +8 its
    // value, and +9 the second block's index.
    ASSERT_EQ(good[returned], kTagElapseReturned);
    const auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bad = good;
        bad[at] = value;
        return bad;
    };
    // Writing 1 at +9 turns block 32 into a second block 1, which breaks the rule that block
    // indexes rise. The truncated case loses 3 bytes of the close record, so the error points to
    // where that record starts.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"parts", with(returned + 1, 0x40),
         "byte " + std::to_string(returned + 1) + ": unknown parts 0x40 in a return of Elapse"},
        {"count", with(returned + 2, 0),
         "byte " + std::to_string(returned + 2) + ": 0 changed blocks, not 1 to 64"},
        {"order", with(returned + 9, 1),
         "byte " + std::to_string(returned + 9) + ": block 1 with slots 0x01 after block 1"},
        {"truncated",
         {good.begin(), good.end() - 3},
         "byte " + std::to_string(good.size() - sizeof(CloseRecord)) +
             ": the record is cut short: the file ends before byte " + std::to_string(good.size()) +
             ", where the header says the records end"},
    };
    for (const auto& c : cases) {
        const Read r = ReadBytes(c.name, c.bytes);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

}  // namespace
}  // namespace atshost
