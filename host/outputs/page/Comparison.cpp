/*
 * Reads two trace files in lockstep, one row of each per frame, and reduces them to counts and
 * spans of differing frames. The column lists are merged first, so that each cell can be looked up
 * by name in either trace whatever its order there. Each pair of rows is fed to the recordings, if
 * there are some, and only then compared, so equal frames are recorded too. Differences go to a
 * span builder that writes straight into the caller's comparison, and a separate function later
 * words one span as a line of text.
 */
#include "host/outputs/page/Comparison.h"

#include <algorithm>
#include <limits>

#include "host/platform/Interrupts.h"

namespace atshost::page {

namespace {

// The same value as kNotTheirs, since one of these lists of places is handed on as theirPlaces.
constexpr std::size_t kNoColumn = kNotTheirs;
constexpr std::size_t kNoSpan = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// An interrupt is looked for once per this many frames.
constexpr std::uint64_t kFramesPerInterruptCheck = 1 << 16;

// Where each column of the comparison is in one trace's rows.
std::vector<std::size_t> PlacesIn(const std::vector<std::string>& columns,
                                  const std::vector<std::string>& names) {
    // With columns {a, b, c} and names {a, c} this gives {0, kNoColumn, 1}.
    std::vector<std::size_t> at(columns.size(), kNoColumn);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto found = std::find(names.begin(), names.end(), columns[i]);
        if (found != names.end()) at[i] = static_cast<std::size_t>(found - names.begin());
    }
    return at;
}

bool HasHostColumns(const TraceRows& rows) {
    return std::any_of(rows.columns().begin(), rows.columns().end(),
                       [](const TraceColumn& c) { return c.kind == ColumnKind::HostAction; });
}

// The spans of a comparison as they grow, frame by frame.
class SpanBuilder {
  public:
    // One entry per column is made here, so the comparison's columns and its differs flags must be
    // complete before this is built.
    explicit SpanBuilder(Comparison& c)
        : c_(c), lastFrame_(c.columns.size(), kNever), open_(c.columns.size(), kNoSpan) {}

    void Differs(std::size_t column, std::uint64_t frame, std::optional<std::string_view> ours,
                 std::optional<std::string_view> theirs) {
        c_.differs[column] = true;
        // Only an unbroken run of frames extends a span, even if the values change within it:
        // differences on frames 12, 13, 14 and 16 give the spans 12 to 14 and 16 to 16.
        const bool continues = lastFrame_[column] != kNever && lastFrame_[column] + 1 == frame;
        lastFrame_[column] = frame;
        if (continues) {
            if (open_[column] != kNoSpan) c_.spans[open_[column]].last = frame;
            return;
        }
        // At the limit the column has no open span, so the later frames of this run neither
        // stretch an older span nor count as left out again.
        if (c_.spans.size() >= kMostSpans) {
            open_[column] = kNoSpan;
            ++c_.spansLeftOut;
            return;
        }
        open_[column] = c_.spans.size();
        // Copies the text, as the span outlives the rows that the views come from.
        auto text = [](std::optional<std::string_view> v) {
            return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
        };
        c_.spans.push_back({column, frame, frame, text(ours), text(theirs)});
    }

  private:
    Comparison& c_;
    std::vector<std::uint64_t> lastFrame_;
    std::vector<std::size_t> open_;
};

}  // namespace

// The counts are added to and the spans appended, not reset, so c must be a fresh comparison. When
// this returns false, c may be partly filled.
bool CompareTraces(const std::string& ourCsv, const std::string& theirCsv,
                   const std::string& pagePath, Recording* ourRecording, Comparison& c,
                   std::string& error) {
    TraceRows ours(ourCsv), theirs(theirCsv);
    for (const TraceRows* rows : {&ours, &theirs}) {
        if (!rows->ok()) return (error = rows->error(), false);
    }
    c.ourFile = ourCsv;
    c.theirFile = theirCsv;
    c.columns = ours.names();
    for (const std::string& name : theirs.names()) {
        if (std::find(c.columns.begin(), c.columns.end(), name) == c.columns.end()) {
            c.columns.push_back(name);
        }
    }
    c.differs.assign(c.columns.size(), false);
    const std::vector<std::size_t> inOurs = PlacesIn(c.columns, ours.names());
    const std::vector<std::size_t> inTheirs = PlacesIn(c.columns, theirs.names());
    // Whole lines may stand in for their cells only when both traces have the same columns in the
    // same order.
    const bool sameColumns = ours.names() == theirs.names();

    c.theirColumns = theirs.columns();
    c.theirPlaces = inTheirs;
    std::optional<TraceFeeder> feedTheirs, feedOurs;
    if (!pagePath.empty()) {
        c.theirScenario.fileName = theirCsv;
        c.theirs = std::make_unique<Recording>(c.theirScenario, false, nullptr, false, pagePath);
        if (!c.theirs->spool.ok()) return (error = c.theirs->spool.error(), false);
        if (HasHostColumns(theirs)) c.theirs->hostName = kTracedHostName;
        feedTheirs.emplace(*c.theirs, theirs);
    }
    if (ourRecording) {
        if (HasHostColumns(ours)) ourRecording->hostName = kTracedHostName;
        feedOurs.emplace(*ourRecording, ours);
    }

    SpanBuilder spans(c);
    bool moreOurs = true, moreTheirs = true;
    for (std::uint64_t frame = 1;; ++frame) {
        if (frame % kFramesPerInterruptCheck == 0 && Interrupted()) {
            return (error = "interrupted", false);
        }
        if (moreOurs) moreOurs = ours.Next();
        if (moreTheirs) moreTheirs = theirs.Next();
        // Checked before the end is acted on, so that a failed read is not taken for a shorter
        // trace.
        for (const TraceRows* rows : {&ours, &theirs}) {
            if (!rows->ok()) return (error = rows->error(), false);
        }
        if (!moreOurs && !moreTheirs) break;
        if (moreOurs && feedOurs && !feedOurs->Row(error)) return false;
        if (moreTheirs && feedTheirs && !feedTheirs->Row(error)) return false;
        // If ours has 100 rows and theirs 98, frames 99 and 100 add two to frames and to
        // framesOnlyInOne, and nothing to cells.
        if (moreOurs != moreTheirs) {
            // Only one trace has this frame: a span of the frame column, not of its cells.
            ++c.frames;
            ++c.framesOnlyInOne;
            const std::string_view number = (moreOurs ? ours : theirs).cells()[0];
            spans.Differs(0, frame, moreOurs ? std::optional(number) : std::nullopt,
                          moreTheirs ? std::optional(number) : std::nullopt);
            continue;
        }
        if (sameColumns && ours.line() == theirs.line()) continue;
        bool differs = false;
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            std::optional<std::string_view> a, b;
            if (inOurs[i] != kNoColumn) a = ours.cells()[inOurs[i]];
            if (inTheirs[i] != kNoColumn) b = theirs.cells()[inTheirs[i]];
            // A missing column is nullopt, which differs even from an empty cell, so a column that
            // one trace lacks differs on every frame both have.
            if (a == b) continue;
            ++c.cells;
            differs = true;
            spans.Differs(i, frame, a, b);
        }
        // Adds one at most: three differing cells make three cells but one frame.
        c.frames += differs;
    }
    c.ourFrames = ours.rows();
    c.theirFrames = theirs.rows();
    if (c.theirs) {
        c.theirs->Close();
        if (!c.theirs->spool.Finish()) return (error = c.theirs->spool.error(), false);
    }
    if (ourRecording) ourRecording->Close();
    return true;
}

std::string SpanText(const Comparison& c, const DifferenceSpan& s) {
    const std::string frames =
        s.first == s.last ? "frame " + std::to_string(s.first)
                          : "frames " + std::to_string(s.first) + " to " + std::to_string(s.last);
    // Tests whether our side has a value, not what it holds: nullopt there means the frame is
    // theirs alone.
    if (s.column == 0) {
        return frames + ": only in " + (s.ours ? c.ourLabel : c.theirLabel);
    }
    auto shown = [](const std::optional<std::string>& v) {
        return v ? ShownCell(*v) : std::string("(no such column)");
    };
    const std::string ours = c.ourLabel + " " + shown(s.ours);
    const std::string theirs = c.theirLabel + " " + shown(s.theirs);
    return frames + ", " + c.columns[s.column] + ": " +
           (c.theirsFirst ? theirs + ", " + ours : ours + ", " + theirs);
}

}  // namespace atshost::page
