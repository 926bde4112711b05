// Recording the page: each frame, host call and expectation into the page's spooled series;
// page/ holds those series and writes the document from them at the end.
#include "host/outputs/HtmlPage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "host/platform/AtomicFile.h"
#include "host/hosts/SoundModel.h"
#include "host/outputs/page/PageDocument.h"
#include "host/outputs/page/PageRecording.h"

namespace atshost {

namespace {

using page::AppendInt, page::AppendString, page::AppendFloat;
using page::kFinestBucket, page::kBucketGrowth, page::kNoValue;

}  // namespace

// The recorder's data is the page's recording of the run.
struct HtmlRecorder::Data : page::Recording {
    using Recording::Recording;
};

HtmlRecorder::HtmlRecorder(const Scenario& scenario, bool markUnwritten, const HostProfile* host,
                           const std::string& path)
    : path_(path), data_(std::make_unique<Data>(scenario, markUnwritten, host, path)) {}

HtmlRecorder::~HtmlRecorder() = default;

bool HtmlRecorder::ok() const { return data_->spool.ok(); }

const std::string& HtmlRecorder::error() const { return data_->spool.error(); }


void HtmlRecorder::Frame(const FrameView& f) {
    Data& d = *data_;
    d.frames = f.index;

    if (!d.clockStarted) {
        d.run = {f.index, f.time, 0};
        d.clockStarted = true;
    } else {
        const std::uint64_t into = f.index - d.run.frame;
        if (into == 1) {
            d.run.step = static_cast<std::int64_t>(f.time) - d.run.time;
        } else if (d.run.time + static_cast<std::int64_t>(into) * d.run.step != f.time) {
            d.CloseRun();
            d.run = {f.index, f.time, 0};
        }
    }

    std::uint32_t bits;
    std::memcpy(&bits, &f.speed, sizeof bits);
    if (d.speedValues.size() == 0 || bits != d.lastSpeedBits) {
        d.speedFrames.Add(f.index);
        AppendFloat(d.speedValues.Next(), f.speed);
        d.lastSpeedBits = bits;
    }
    std::uint64_t size = kFinestBucket;
    for (page::SpeedLevel& level : d.levels) {
        if (level.count == 0 || (f.index - 1) % size == 0) {
            if (level.count > 0) level.Close();
            level.low = level.high = NAN;
            ++level.count;
        }
        if (std::isfinite(f.speed)) {
            if (std::isnan(level.low) || f.speed < level.low) level.low = f.speed;
            if (std::isnan(level.high) || f.speed > level.high) level.high = f.speed;
        }
        size *= kBucketGrowth;
    }

    d.brake.Add(f.index, f.command.brake);
    d.power.Add(f.index, f.command.power);
    d.reverser.Add(f.index, f.command.reverser);
    d.constantSpeed.Add(f.index, f.command.constantSpeed);

    for (int i = 0; i < f.touchedCount; ++i) {
        d.Slot(f.touched[i], f.index, SlotValue(f, f.touched[i]));
        d.writtenOn[f.touched[i]] = f.index;
    }
    if (d.markUnwritten) {
        // A slot written on the frame before but not on this one becomes a gap.
        for (std::uint16_t slot : d.writtenBefore) {
            if (d.writtenOn[slot] != f.index) d.Slot(slot, f.index, kNoValue);
        }
        d.writtenBefore.assign(f.touched, f.touched + f.touchedCount);
    }
    if (d.host == nullptr) return;
    for (int i = 0; i < f.soundEventCount; ++i) {
        const SoundEvent& e = f.soundEvents[i];
        char text[32];
        FormatSoundEvent(e, text, sizeof text);
        page::HostActions& a = d.actions[e.slot];
        a.frames.Add(f.index);
        AppendInt(a.actions.Next(), static_cast<std::uint8_t>(e.action));
        AppendString(a.texts.Next(), text);
    }
}

void HtmlRecorder::Call(const HostCall& c) {
    Data& d = *data_;
    const CallRow& row = RowOf(c.call);
    std::string& out = d.calls.Next();
    out += '[';
    AppendInt(out, static_cast<std::int64_t>(d.frames));
    out += ',';
    AppendString(out, row.words);
    out += ',';
    AppendInt(out, c.line);
    for (int i = 0; i < row.argumentCount; ++i) {
        out += ',';
        if ((row.floats >> i & 1) != 0) {
            AppendFloat(out, std::bit_cast<float>(c.args[i]));
        } else {
            AppendInt(out, c.args[i]);
        }
    }
    out += ']';
}

void HtmlRecorder::Checked(const Statement& s, const Expectation& e, const std::string& failure) {
    Data& d = *data_;
    const bool held = failure.empty();
    std::string& out = d.expectations.Next();
    out += '[';
    AppendInt(out, static_cast<std::int64_t>(d.frames));
    out += ',';
    AppendInt(out, s.line);
    out += ',';
    AppendString(out, e.text);
    out += held ? ",1," : ",0,";
    AppendString(out,
                 held ? "" : d.scenario.fileName + ":" + std::to_string(s.line) + ": " + failure);
    out += ']';
}

bool HtmlRecorder::Write(std::string& error) {
    Data& d = *data_;
    // The clock's run and the speed's buckets still open end with the run.
    if (d.clockStarted) d.CloseRun();
    for (page::SpeedLevel& level : d.levels) {
        if (level.count > 0) level.Close();
    }
    if (!d.spool.Finish()) return (error = d.spool.error(), false);

    AtomicFile file(path_);
    if (!file.ok()) return (error = file.error(), false);
    page::WritePageDocument(file.get(), d);
    if (!d.spool.ok()) return (error = d.spool.error(), false);
    if (!file.Commit()) return (error = file.error(), false);
    return true;
}

}  // namespace atshost
