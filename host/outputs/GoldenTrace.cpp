/*
 * Compares two CSV traces as text, reading both a line at a time in step, and stops at the first
 * difference, which it puts into words. The headers come first and must agree column for column,
 * since the rows' cells are then matched by position and named from the golden header. Rows of
 * equal text are passed over whole; only a differing pair is split into cells.
 */
#include "host/outputs/GoldenTrace.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/outputs/CsvTrace.h"
#include "host/platform/Files.h"
#include "host/text/Counted.h"

namespace atshost {

namespace {

std::vector<std::string_view> Cells(std::string_view row) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = row.find(',', start);
        // At the last cell comma is npos and the count exceeds what is left, so substr takes the
        // rest: "1,,2" gives "1", "" and "2", and an empty row one empty cell.
        cells.push_back(row.substr(start, comma - start));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

// A column as compared: its old name counts as its new one.
std::string_view SameColumn(std::string_view name) {
    return name == kOldConstantSpeedColumn ? std::string_view(kConstantSpeedColumn) : name;
}

std::string ShownCell(std::string_view cell) {
    return cell.empty() ? std::string("(not written)") : std::string(cell);
}

}  // namespace

bool SameTrace(const std::string& goldenPath, const std::string& gotPath, std::string& difference) {
    const OpenedFile golden(OpenStream(goldenPath, "rb"));
    const OpenedFile got(OpenStream(gotPath, "rb"));
    if (!golden) return (difference = goldenPath + ": cannot read the golden trace", false);
    if (!got) return (difference = gotPath + ": cannot read the trace", false);
    std::string header, gotHeader, g, t;
    ReadLine(golden.get(), header);
    ReadLine(got.get(), gotHeader);
    // These are views into header and gotHeader, so the rows go into strings of their own, g and
    // t; reading a row into header would invalidate columns.
    std::vector<std::string_view> columns = Cells(header);
    std::vector<std::string_view> gotColumns = Cells(gotHeader);
    for (std::string_view& c : columns) c = SameColumn(c);
    for (std::string_view& c : gotColumns) c = SameColumn(c);
    if (columns != gotColumns) {
        std::size_t i = 0;
        while (i < columns.size() && i < gotColumns.size() && columns[i] == gotColumns[i]) ++i;
        const std::string a = i < columns.size() ? std::string(columns[i]) : "nothing";
        const std::string b = i < gotColumns.size() ? std::string(gotColumns[i]) : "nothing";
        difference = "column " + std::to_string(i + 1) + ": golden " + a + ", got " + b +
                     " (the run changed other slots than the golden trace records)";
        return false;
    }
    std::uint64_t rows = 0;
    for (;;) {
        const bool moreGolden = ReadLine(golden.get(), g);
        const bool moreGot = ReadLine(got.get(), t);
        if (!moreGolden && !moreGot) return true;
        if (moreGolden != moreGot) {
            // The longer trace's extra row is already read, hence the 1: with 5 golden rows
            // against 3, rows is 3, longer starts at 4 and one more read makes it 5.
            std::uint64_t longer = rows + 1;
            for (std::string rest; ReadLine(moreGolden ? golden.get() : got.get(), rest);) ++longer;
            difference = "golden " + Counted(moreGolden ? longer : rows, "frame", "frames") +
                         ", got " + std::to_string(moreGolden ? rows : longer);
            return false;
        }
        ++rows;
        if (g == t) continue;
        const std::vector<std::string_view> a = Cells(g), b = Cells(t);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A row shorter than the header counts as having empty cells there.
            const std::string_view x = c < a.size() ? a[c] : std::string_view();
            const std::string_view y = c < b.size() ? b[c] : std::string_view();
            if (x == y) continue;
            difference = "frame " + std::to_string(rows) + ", column " + std::string(columns[c]) +
                         ": golden " + ShownCell(x) + ", got " + ShownCell(y);
            return false;
        }
        // Reached when the texts differ but no header column does, as when one row has an extra
        // cell.
        difference = "frame " + std::to_string(rows) + ": the rows differ past the last column";
        return false;
    }
}

}  // namespace atshost
