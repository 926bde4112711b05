/*
 * Streams a finished recording, and a comparison with another run if there is one, to a stdio
 * stream as a single HTML document with its style, data and script inline. PageOut is the sink
 * that the writing functions share; they compose the JSON by hand, so each one must keep its own
 * commas and brackets balanced. Long arrays are not built in memory: the spool that holds an array
 * copies it straight to the stream, so it must have finished writing first. A SeriesChoice travels
 * with the recording and decides which series WriteSeries and WriteSlots emit: all for the run
 * itself, a subset from DifferingSeries for the other one.
 */
#include "host/outputs/page/PageDocument.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/outputs/Markup.h"
#include "host/outputs/ViewerAssets.h"
#include "host/outputs/page/JsonText.h"

namespace atshost::page {

namespace {

// The page as it goes out: text, and spooled arrays copied out between brackets, each by the
// spool that keeps it.
class PageOut {
  public:
    explicit PageOut(std::FILE* out) : out_(out) {}

    // Writes the text raw, with no quoting or escaping, so names and other outside text must go
    // through String, or through XmlEscaped when they land in markup.
    PageOut& operator<<(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), out_);
        return *this;
    }
    // The spool already keeps the items as comma-separated JSON, so brackets alone complete the
    // array; one without items comes out as [].
    PageOut& operator<<(const SpooledArray& a) {
        *this << "[";
        a.spool().CopyOut(a, out_);
        return *this << "]";
    }
    // The items are steps, not frame numbers: frames 1, 5 and 6 go out as [1,4,1], and a reader
    // has to sum them.
    PageOut& operator<<(const FrameSteps& f) { return *this << f.items; }
    // Changes::Add appends to both arrays or to neither, so the n-th value belongs to the n-th
    // frame.
    PageOut& operator<<(const Changes& c) {
        return *this << "{\"f\":" << c.frames << ",\"v\":" << c.values << "}";
    }
    PageOut& Int(std::int64_t v) {
        std::string text;
        AppendInt(text, v);
        return *this << text;
    }
    PageOut& String(std::string_view v) {
        std::string text;
        AppendString(text, v);
        return *this << text;
    }

  private:
    // Borrowed, not closed here. PageOut buffers nothing itself, so two of them over one stream
    // write in call order, which WritePageDocument relies on when it calls WriteComparisonElement.
    std::FILE* out_;
};

// Which of a recording's series are written: all of a run's own; of the run it is compared with,
// only those that differ.
struct SeriesChoice {
    bool clock = true, speed = true;
    bool handles[4] = {true, true, true, true};  // brake, power, reverser, constant speed
    std::vector<bool> slots = std::vector<bool>(kAllSlots, true);
    // Indexed by sound slot from 0, unlike slots, which covers panel and sound together;
    // WriteSlots subtracts kSoundBase before looking here.
    std::vector<bool> hosts = std::vector<bool>(ats::kHostArraySize, true);
};

// The speed's change points, and its bucket levels that are worth their bytes.
void WriteSpeed(PageOut& o, const Recording& d) {
    // For example, 10000 frames fill 157 buckets of 64, 20 of 512, 3 of 4096 and 1 of each larger
    // size. With 100 speed changes, only the sizes 512 and 4096 are written.
    o << "{\"f\":" << d.speedFrames << ",\"v\":" << d.speedValues << ",\"levels\":[";
    std::uint64_t size = kFinestBucket;
    bool firstLevel = true;
    for (const SpeedLevel& level : d.levels) {
        // A level is worth its bytes only while it has fewer buckets than there are changes.
        if (level.count > 1 && level.count < d.speedValues.size()) {
            o << (firstLevel ? "" : ",") << "{\"size\":";
            o.Int(static_cast<std::int64_t>(size))
                << ",\"lo\":" << level.lo << ",\"hi\":" << level.hi << "}";
            firstLevel = false;
        }
        // Grows for skipped levels too, because the size is not stored in the level: it follows
        // from the position alone, as in Recording::Speed.
        size *= kBucketGrowth;
    }
    o << "]}";
}

// Each slot the plug-in changed: which it is, its name, its change points and what the host did
// with it.
void WriteSlots(PageOut& o, const Recording& d, const SeriesChoice& only) {
    o << "[";
    bool firstSlot = true;
    const bool hosted = d.host != nullptr || !d.hostName.empty();
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const bool sound = slot >= kSoundBase;
        // Host actions exist for sound slots only, and the test on sound must come first, since
        // slot - kSoundBase would be negative for a panel slot.
        const bool host = sound && hosted && only.hosts[slot - kSoundBase];
        // A slot that never had a value recorded is left out even if chosen. One chosen only for
        // its host actions is still listed, but without its "changes" field.
        if (!d.seen[slot] || (!only.slots[slot] && !host)) continue;
        o << (firstSlot ? "" : ",") << "{\"sound\":" << (sound ? "true" : "false") << ",\"index\":";
        firstSlot = false;
        // The index counts within its own array: slot kSoundBase + 7 goes out as sound true, index
        // 7.
        o.Int(sound ? slot - kSoundBase : slot) << ",\"name\":";
        o.String(d.scenario.slotNames[slot]);
        if (only.slots[slot]) o << ",\"changes\":" << d.slots[slot];
        if (host) {
            // Actions are numbered as the host's sound model names them: loop, once, stop,
            // volume, not a command.
            const HostActions& a = d.actions[slot - kSoundBase];
            o << ",\"host\":{\"f\":" << a.frames << ",\"a\":" << a.actions << ",\"t\":" << a.texts
              << "}";
        }
        o << "}";
    }
    o << "]";
}

// The series of a run, as fields of an object.
void WriteSeries(PageOut& o, const Recording& d, const SeriesChoice& only) {
    // Each optional field ends with its own comma. That stays valid JSON only because "slots" is
    // written last and unconditionally.
    if (only.clock) {
        // One item per run in each of the three arrays. A frame's time is t + (frame - f) * step,
        // with f summed up from the steps: a run from frame 1 at time 0 with step 33 puts frame 4
        // at 99.
        o << "\"clock\":{\"f\":" << d.runFrames << ",\"t\":" << d.runTimes
          << ",\"step\":" << d.runSteps << "},";
    }
    if (only.speed) {
        o << "\"speed\":";
        WriteSpeed(o, d);
        o << ",";
    }
    const char* names[] = {"brake", "power", "reverser", "constantSpeed"};
    const Changes* handles[] = {&d.brake, &d.power, &d.reverser, &d.constantSpeed};
    for (int h = 0; h < 4; ++h) {
        if (only.handles[h]) o << "\"" << names[h] << "\":" << *handles[h] << ",";
    }
    o << "\"slots\":";
    WriteSlots(o, d, only);
}

// The run's data, as the page's script reads it.
void WriteRunData(PageOut& o, const Recording& d) {
    o << "{\"title\":";
    o.String(d.scenario.fileName) << ",\"frames\":";
    o.Int(static_cast<std::int64_t>(d.frames))
        << ",\"marked\":" << (d.markUnwritten ? "true" : "false") << ",\"host\":";
    // A profile's name wins over hostName, which stands in when there is no profile; null says
    // that there are no host actions to show.
    if (d.host) {
        o.String(d.host->name);
    } else if (!d.hostName.empty()) {
        o.String(d.hostName);
    } else {
        o << "null";
    }
    o << ",\"hostAssumed\":" << (d.hostAssumed ? "true" : "false") << ",";
    WriteSeries(o, d, SeriesChoice{});
    o << ",\"calls\":" << d.calls << ",\"expectations\":" << d.expectations << "}";
}

// Of their series, those of the columns that differ.
SeriesChoice DifferingSeries(const Comparison& c) {
    // A fresh SeriesChoice selects everything, so all of it is switched off before the differing
    // columns switch their own series back on.
    SeriesChoice only;
    only.clock = only.speed = false;
    for (bool& h : only.handles) h = false;
    only.slots.assign(kAllSlots, false);
    only.hosts.assign(ats::kHostArraySize, false);
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        // theirPlaces leads from a compared column to its place among the other run's columns. A
        // column the other run lacks has no series to send, even if it counts as differing.
        if (!c.differs[i] || c.theirPlaces[i] == kNotTheirs) continue;
        const TraceColumn& t = c.theirColumns[c.theirPlaces[i]];
        switch (t.kind) {
            // Frame numbers have no series of their own; they are implied by the steps in the
            // others.
            case ColumnKind::Frame:
                break;
            case ColumnKind::Time:
                only.clock = true;
                break;
            case ColumnKind::Speed:
                only.speed = true;
                break;
            case ColumnKind::Brake:
            case ColumnKind::Power:
            case ColumnKind::Reverser:
            case ColumnKind::ConstantSpeed:
                // Needs Brake, Power, Reverser and ConstantSpeed to be consecutive in ColumnKind,
                // in the order of the handles array: Reverser gives 2, which WriteSeries names
                // "reverser".
                only.handles[static_cast<int>(t.kind) - static_cast<int>(ColumnKind::Brake)] = true;
                break;
            case ColumnKind::Slot:
                only.slots[t.slot] = true;
                break;
            case ColumnKind::HostAction:
                // For a host column, slot must already count from the first sound slot, as
                // TraceRows stores it.
                only.hosts[t.slot] = true;
                break;
        }
    }
    return only;
}

// Keeps a missing text (null) apart from an empty one ("").
void WriteOptionalText(PageOut& o, const std::optional<std::string>& text) {
    if (text) {
        o.String(*text);
    } else {
        o << "null";
    }
}

// c.theirs must point to a recording, since it is dereferenced unconditionally for the series.
void WriteComparisonData(PageOut& o, Comparison& c) {
    o << "{\"ourLabel\":";
    o.String(c.ourLabel) << ",\"theirLabel\":";
    o.String(c.theirLabel) << ",\"theirsFirst\":" << (c.theirsFirst ? "true" : "false")
                           << ",\"ofTraces\":" << (c.ofTraces ? "true" : "false")
                           << ",\"ourFile\":";
    o.String(c.ourFile) << ",\"theirFile\":";
    o.String(c.theirFile) << ",\"ourFrames\":";
    o.Int(static_cast<std::int64_t>(c.ourFrames)) << ",\"theirFrames\":";
    o.Int(static_cast<std::int64_t>(c.theirFrames)) << ",\"cells\":";
    o.Int(static_cast<std::int64_t>(c.cells)) << ",\"frames\":";
    o.Int(static_cast<std::int64_t>(c.frames)) << ",\"columns\":[";
    for (std::size_t i = 0; i < c.columns.size(); ++i) {
        o << (i ? "," : "");
        o.String(c.columns[i]);
    }
    o << "],\"spans\":[";
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
        const DifferenceSpan& s = c.spans[i];
        // A span is an array rather than an object, so its order is the format: column, first,
        // last, ours, theirs. A change here has to be matched where the page reads it.
        o << (i ? ",[" : "[");
        o.Int(static_cast<std::int64_t>(s.column)) << ",";
        o.Int(static_cast<std::int64_t>(s.first)) << ",";
        o.Int(static_cast<std::int64_t>(s.last)) << ",";
        WriteOptionalText(o, s.ours);
        o << ",";
        WriteOptionalText(o, s.theirs);
        o << "]";
    }
    o << "],\"spansLeftOut\":";
    o.Int(static_cast<std::int64_t>(c.spansLeftOut)) << ",\"series\":{";
    // Only the other run's differing series go here; in the whole page, the run's own series are
    // already complete in #run-data.
    WriteSeries(o, *c.theirs, DifferingSeries(c));
    o << "}}";
}

}  // namespace

void WriteComparisonElement(std::FILE* out, Comparison& c) {
    PageOut o(out);
    o << "<script type=\"application/json\" id=\"compare-data\">";
    WriteComparisonData(o, c);
    o << "</script>\n";
}

void WritePageDocument(std::FILE* out, Recording& r, Comparison* comparison) {
    PageOut o(out);
    // The policy forbids every request, so the page works the same offline and leaks nothing.
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<link rel=\"icon\" href=\"data:,\">\n<title>"
      << XmlEscaped(r.scenario.fileName)
      << (comparison && comparison->ofTraces ? " · atshost diff" : " · atshost run")
      << "</title>\n<style>\n"
      << kViewerStyle
      << "</style>\n</head>\n<body>\n<script type=\"application/json\" id=\"run-data\">";
    WriteRunData(o, r);
    o << "</script>\n";
    if (comparison) WriteComparisonElement(out, *comparison);
    // The script follows both data elements, so they are already in the document when it runs.
    o << "<script>\n" << kViewerScript << "</script>\n</body>\n</html>\n";
}

}  // namespace atshost::page
