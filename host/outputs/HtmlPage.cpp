// Recording the page: each frame, host call and expectation into the page's spooled series;
// page/ holds those series and writes the document from them at the end.
#include "host/outputs/HtmlPage.h"

#include <bit>
#include <string>

#include "host/hosts/SoundModel.h"
#include "host/outputs/page/PageDocument.h"
#include "host/outputs/page/PageRecording.h"
#include "host/platform/AtomicFile.h"

namespace atshost {

namespace {

using page::AppendInt, page::AppendString, page::AppendFloat, page::kNoValue;

}  // namespace

// The recorder's data is the page's recording of the run.
struct HtmlRecorder::Data : page::Recording {
    using Recording::Recording;
};

// Without a chosen host the run still plays by the default host's sound rule, and the frames
// carry what it did: the page shows that, so that the sound lanes show what plays, and says
// which host it assumed.
HtmlRecorder::HtmlRecorder(const Scenario& scenario, bool markUnwritten, const HostProfile* host,
                           const std::string& path)
    : path_(path),
      data_(std::make_unique<Data>(scenario, markUnwritten, host ? host : &DefaultHostProfile(),
                                   host == nullptr, path)) {}

HtmlRecorder::~HtmlRecorder() = default;

bool HtmlRecorder::ok() const { return data_->spool.ok(); }

const std::string& HtmlRecorder::error() const { return data_->spool.error(); }

void HtmlRecorder::Frame(const FrameView& f) {
    Data& d = *data_;
    d.Clock(f.index, f.time);
    d.Speed(f.index, f.speed);
    d.Handles(f.index, f.command);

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
    for (int i = 0; i < f.soundEventCount; ++i) {
        const SoundEvent& e = f.soundEvents[i];
        char text[32];
        FormatSoundEvent(e, text, sizeof text);
        d.HostAction(e.slot, f.index, e.action, text);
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
    d.Close();
    if (!d.spool.Finish()) return (error = d.spool.error(), false);

    AtomicFile file(path_);
    if (!file.ok()) return (error = file.error(), false);
    page::WritePageDocument(file.get(), d);
    if (!d.spool.ok()) return (error = d.spool.error(), false);
    if (!file.Commit()) return (error = file.error(), false);
    return true;
}

}  // namespace atshost
