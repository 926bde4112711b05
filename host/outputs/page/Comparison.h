// Two traces compared cell by cell, for a page that shows both runs on the same lanes: where they
// differ, as spans of frames per column (the first kMostSpans, each with both cells' text at its
// first frame), how many cells and frames differ, and the other run's series of the columns that
// differ, recorded as the page records a run. Frames past the end of one trace are a span of the
// "frame" column.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/page/PageRecording.h"
#include "host/outputs/page/TraceInput.h"
#include "host/scenario/Scenario.h"

namespace atshost::page {

// Spans beyond this many are counted, not kept: the page lists and marks the first ones.
inline constexpr std::size_t kMostSpans = 20000;

inline constexpr std::size_t kNotTheirs = static_cast<std::size_t>(-1);

struct DifferenceSpan {
    std::size_t column;  // into Comparison::columns
    std::uint64_t first, last;
    // Both traces' cells on the first frame; nullopt where that trace has no such column or row.
    std::optional<std::string> ours, theirs;
};

struct Comparison {
    Comparison() = default;
    // Their recording refers to theirScenario, so a comparison stays where it was made.
    Comparison(const Comparison&) = delete;
    Comparison& operator=(const Comparison&) = delete;

    std::string ourLabel, theirLabel;  // "this run" and "golden", or "A" and "B"
    bool theirsFirst = false;          // in messages: "golden 0, this run 1"
    bool ofTraces = false;             // two traces alone (atshost diff), not a run and a trace
    std::string ourFile, theirFile;
    std::uint64_t ourFrames = 0, theirFrames = 0;
    std::vector<std::string> columns;  // every column of either trace, ours first
    std::uint64_t cells = 0;           // cells that differ on frames both traces have
    std::uint64_t frames = 0;          // frames on which any cell differs, or only one has
    std::uint64_t framesOnlyInOne = 0;
    std::vector<DifferenceSpan> spans;
    std::uint64_t spansLeftOut = 0;
    std::vector<bool> differs;  // per column

    // The other trace as a page records it (only its differing columns are written); null
    // without a page.
    Scenario theirScenario;
    std::unique_ptr<Recording> theirs;
    std::vector<TraceColumn> theirColumns;
    std::vector<std::size_t> theirPlaces;  // per column, its place in their rows, or kNotTheirs

    bool same() const { return frames == 0; }
};

// Compares the trace at ourCsv with the one at theirCsv; for a page (pagePath not empty) feeds
// their rows into a recording beside it, and ours into ourRecording when given. False with the
// reason ("FILE:LINE: ...") when either is not a trace that can be read.
bool CompareTraces(const std::string& ourCsv, const std::string& theirCsv,
                   const std::string& pagePath, Recording* ourRecording, Comparison& c,
                   std::string& error);

// One line per span, "frames 12 to 15, panel[11]: golden 0, this run 1", for a person.
std::string SpanText(const Comparison& c, const DifferenceSpan& s);

}  // namespace atshost::page
