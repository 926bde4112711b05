// A CSV trace read back, as `atshost run` writes it: its columns (frame, time, speed, the four
// handle fields, then a column per slot and per slot's host actions), its rows one at a time, and
// its rows fed into a page's recording, for a page made from traces alone (`atshost diff`) and for
// the other run a page is compared with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/outputs/page/PageRecording.h"
#include "host/platform/Files.h"

namespace atshost::page {

// What a trace's column holds.
enum class ColumnKind : std::uint8_t {
    Frame,
    Time,
    Speed,
    Brake,
    Power,
    Reverser,
    ConstantSpeed,  // the trace's "constantSpeed" (in older traces "reserved")
    Slot,           // panel[I] or sound[I]
    HostAction,     // "sound[I] host"
};

struct TraceColumn {
    ColumnKind kind;
    int slot = 0;  // Slot: 0 to 511 (sound slots from kSoundBase); HostAction: the sound slot
};

// The text a cell shows in a message: an empty cell is a slot left unwritten.
std::string ShownCell(std::string_view cell);

class TraceRows {
  public:
    // Opens path and reads its first line, the columns; check ok() and error().
    explicit TraceRows(std::string path);

    bool ok() const { return error_.empty(); }
    // "FILE:LINE: what is wrong".
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<TraceColumn>& columns() const { return columns_; }
    std::uint64_t rows() const { return rows_; }
    // The text of the last row read, whole, and its cells, one per column.
    const std::string& line() const { return line_; }
    const std::vector<std::string_view>& cells() const { return cells_; }

    // Reads the next row; false at the end, or with error() set when the row is not one of a
    // trace (a cell too many or too few, a frame out of turn).
    bool Next();

  private:
    bool Fail(const std::string& what);

    std::string path_;
    OpenedFile file_;
    std::vector<std::string> names_;
    std::vector<TraceColumn> columns_;
    std::string line_;
    std::vector<std::string_view> cells_;
    std::uint64_t rows_ = 0;
    std::string error_;
};

// Feeds the rows of a trace into a recording, each as a frame: the recording's slots are the
// trace's slot columns, its host actions those of the host columns (named hostName), and it counts
// as marked once a slot cell is empty.
class TraceFeeder {
  public:
    TraceFeeder(Recording& recording, const TraceRows& rows);
    // The row rows has just read; false with the reason ("FILE:LINE: ...") in error.
    bool Row(std::string& error);

  private:
    Recording& r_;
    const TraceRows& rows_;
    std::vector<std::string> previous_;  // each column's text on the row before
    float speed_ = 0;
};

// The host's name a page gives the actions of a trace's host columns, whose host the trace does
// not name.
inline constexpr char kTracedHostName[] = "traced host";

}  // namespace atshost::page
