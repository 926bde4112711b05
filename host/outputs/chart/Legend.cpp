// The legend: a sample of every mark and line the lanes use, with what it means.
#include <string>

#include "host/outputs/chart/ChartSvg.h"
#include "host/outputs/chart/Lanes.h"

namespace atshost::chart {

namespace {

// Each entry is its sample and about this much per character of its text wide; a row that has no
// room for the next entry ends, and the next row starts this far below.
constexpr int kSampleWidth = 26;
constexpr int kCharWidth = 6;
constexpr int kRowHeight = 18;

struct Entry {
    const char* shape;
    const char* label;
};

constexpr Entry kEntries[] = {
    {"<path d=\"M0 0H12\" stroke=\"#222\" stroke-width=\"2\"/>", "speed"},
    {"<rect x=\"1\" y=\"-5\" width=\"10\" height=\"4\" fill=\"#d50000\"/>", "non-finite speed"},
    {"<path d=\"M0 0H12\" stroke=\"#c62828\" stroke-width=\"2\"/>", "commanded"},
    {"<path d=\"M0 0H12\" stroke=\"#555\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"/>",
     "driver"},
    {"<path d=\"M2 -4h8l-4 8Z\" fill=\"#6a1b9a\"/>", "key"},
    {"<rect x=\"3\" y=\"-3\" width=\"6\" height=\"6\" fill=\"#8d6e63\"/>", "doors"},
    {"<rect x=\"3\" y=\"-3\" width=\"6\" height=\"6\" fill=\"#90a4ae\"/>", "other call"},
    {"<rect x=\"0\" y=\"-5\" width=\"12\" height=\"10\" fill=\"#f9a825\"/>", "lamp on"},
    {"<path d=\"M0 0H12\" stroke=\"#6a1b9a\" stroke-width=\"1.5\"/>", "panel value"},
    {"<rect x=\"2\" y=\"-4\" width=\"8\" height=\"8\" fill=\"#b71c1c\"/>", "stop"},
    {"<circle cx=\"6\" cy=\"0\" r=\"4\" fill=\"#2e7d32\"/>", "play once"},
    {"<path d=\"M1 5L6 -5L11 5Z\" fill=\"#0277bd\"/>", "loop"},
    {"<path d=\"M6 -5L11 0L6 5L1 0Z\" fill=\"#757575\"/>", "other value"},
    {"<circle cx=\"6\" cy=\"0\" r=\"4\" fill=\"#2e7d32\" fill-opacity=\"0.5\"/>",
     "expectation held"},
    {"<rect x=\"1\" y=\"-5\" width=\"10\" height=\"10\" fill=\"#d50000\"/>", "expectation failed"},
};
constexpr Entry kUnwritten = {
    "<rect x=\"0\" y=\"-5\" width=\"12\" height=\"10\" fill=\"url(#unwritten)\"/>", "not written"};

}  // namespace

void DrawLegend(std::FILE* o, int y, bool markUnwritten) {
    int x = kLeft;
    auto entry = [&](const Entry& e) {
        const int w = kSampleWidth + static_cast<int>(std::string(e.label).size()) * kCharWidth;
        if (x + w > kWidth - kRight) {
            x = kLeft;
            y += kRowHeight;
        }
        std::fprintf(o,
                     "<g transform=\"translate(%d,%d)\">%s<text x=\"16\" y=\"4\">%s</text></g>\n",
                     x, y, e.shape, e.label);
        x += w;
    };
    for (const Entry& e : kEntries) entry(e);
    if (markUnwritten) entry(kUnwritten);
}

}  // namespace atshost::chart
