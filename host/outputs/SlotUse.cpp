/*
 * Gathers for each slot the number of frames that touched it, its least and greatest value and a
 * sorted list of its distinct values, and passes this on through a text file. Frame fills the
 * table as the run plays, Write puts out a line for each slot with a frame count above zero, and
 * ReadSlotUse builds the table again from those lines.
 */
#include "host/outputs/SlotUse.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "host/platform/Files.h"

namespace atshost {

namespace {

// A slot's line in the file: "SLOT FRAMES LEAST GREATEST MORE COUNT VALUE...".
constexpr int kFixedFields = 6;

}  // namespace

void SlotUseRecorder::Frame(const FrameView& f) {
    for (int i = 0; i < f.touchedCount; ++i) {
        const int slot = f.touched[i];
        const std::int32_t value = SlotValue(f, slot);
        SlotValues& s = use_[static_cast<std::size_t>(slot)];
        // The first value sets both bounds, so the initial zeros never count: a slot that only
        // held 5 gets 5 to 5, not 0 to 5.
        if (s.frames++ == 0) {
            s.least = s.greatest = value;
        } else {
            s.least = std::min(s.least, value);
            s.greatest = std::max(s.greatest, value);
        }
        // Gives the value itself if it is listed, else the place that keeps the list sorted: with
        // 10 and 30 listed, 20 goes in before 30.
        const auto at = std::lower_bound(s.values.begin(), s.values.end(), value);
        if (at != s.values.end() && *at == value) continue;
        if (s.values.size() < kMostSlotValues) {
            s.values.insert(at, value);
        } else {
            // The list is full, so the value is not kept, but the bounds above already cover it.
            s.moreValues = true;
        }
    }
}

bool SlotUseRecorder::Write(std::string& error) {
    const OpenedFile file(OpenStream(path_, "wb"));
    if (!file) return (error = path_ + ": cannot write: " + std::strerror(errno), false);
    for (std::size_t slot = 0; slot < use_.size(); ++slot) {
        const SlotValues& s = use_[slot];
        if (s.frames == 0) continue;
        std::fprintf(file.get(), "%zu %" PRIu64 " %" PRId32 " %" PRId32 " %d %zu", slot, s.frames,
                     s.least, s.greatest, s.moreValues ? 1 : 0, s.values.size());
        for (const std::int32_t v : s.values) std::fprintf(file.get(), " %" PRId32, v);
        std::fputc('\n', file.get());
    }
    if (std::ferror(file.get()) != 0) {
        return (error = path_ + ": cannot write: " + std::strerror(errno), false);
    }
    return true;
}

bool ReadSlotUse(const std::string& path, SlotUse& use, std::string& error) {
    use = SlotUse{};
    const OpenedFile file(OpenStream(path, "rb"));
    if (!file) return (error = path + ": cannot read: " + std::strerror(errno), false);
    std::string line;
    int number = 0;
    while (ReadLine(file.get(), line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        unsigned long long slot = 0, frames = 0, count = 0;
        long long least = 0, greatest = 0;
        int more = 0, used = 0;
        // The %n stores how many characters were read and does not count as a field, so a good
        // line gives six. In "12 3 -5 40 0 2 -5 40", used is 14 and the two values start there.
        if (std::sscanf(line.c_str(), "%llu %llu %lld %lld %d %llu%n", &slot, &frames, &least,
                        &greatest, &more, &count, &used) != kFixedFields ||
            slot >= use.size() || frames == 0 || count > kMostSlotValues) {
            return (error = where + "not a slot's record", false);
        }
        SlotValues& s = use[slot];
        s.frames = frames;
        s.least = static_cast<std::int32_t>(least);
        s.greatest = static_cast<std::int32_t>(greatest);
        s.moreValues = more != 0;
        const char* at = line.c_str() + used;
        for (unsigned long long k = 0; k < count; ++k) {
            long long v = 0;
            int n = 0;
            // The conversion skips the blank before the number and n includes it, so adding n
            // moves to the blank before the next value.
            if (std::sscanf(at, "%lld%n", &v, &n) != 1) {
                return (error = where + "fewer values than its count", false);
            }
            s.values.push_back(static_cast<std::int32_t>(v));
            at += n;
        }
    }
    return true;
}

}  // namespace atshost
