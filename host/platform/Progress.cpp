#include "host/platform/Progress.h"

#include <cstdio>

namespace atshost {

namespace {

// Work that ends sooner shows no line at all.
constexpr auto kShownAfter = std::chrono::seconds(1);
// Wide enough to wipe the longest line.
constexpr int kLineWidth = 60;

}  // namespace

Progress::Progress(bool enabled, std::uint64_t total, const char* doing)
    : enabled_(enabled), total_(total), doing_(doing) {}

Progress::~Progress() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
}

void Progress::Show(std::uint64_t index) {
    if (!enabled_ || std::chrono::steady_clock::now() - start_ < kShownAfter) return;
    shown_ = true;
    std::fprintf(stderr, "\ratshost: %s frame %llu of %llu (%d%%)  ", doing_,
                 static_cast<unsigned long long>(index), static_cast<unsigned long long>(total_),
                 total_ ? static_cast<int>(index * 100 / total_) : 100);
    std::fflush(stderr);
}

}  // namespace atshost
