/*
 * Finds the parts of a scratch trace from its end: the fixed-size trailer gives the frame count,
 * which gives the number of part offsets stored just before it.
 */
#include "host/outputs/ScratchTraceReader.h"

namespace atshost {

bool ReadLayout(const FileAtOffsets& file, std::uint8_t& flags, TraceTrailer& t,
                std::vector<std::uint64_t>& parts) {
    const std::uint64_t size = file.size();
    if (!file.ok() || size < 1 + kTrailerBytes) return false;
    const std::uint64_t trailer = size - kTrailerBytes;
    std::uint64_t at = trailer;
    auto read = [&](void* to, std::size_t bytes) {
        const bool ok = file.ReadAt(at, to, bytes);
        at += bytes;
        return ok;
    };
    // The fields are read one by one because the struct may have padding, which the file has not.
    if (!file.ReadAt(0, &flags, sizeof flags) || !read(t.column, sizeof t.column) ||
        !read(t.acted, sizeof t.acted) || !read(&t.frames, sizeof t.frames) ||
        !read(&t.mark, sizeof t.mark) || t.mark != kTrailerMark) {
        return false;
    }
    const std::uint64_t count = PartsOf(t.frames);
    // Checked before the multiplication and the resize, so a damaged count can neither wrap the
    // index offset nor ask for huge memory.
    if (count > (trailer - 1) / sizeof(std::uint64_t)) return false;
    const std::uint64_t index = trailer - count * sizeof(std::uint64_t);
    parts.resize(count + 1);
    parts[count] = index;
    if (!file.ReadAt(index, parts.data(), count * sizeof(std::uint64_t))) return false;
    if (count > 0 && parts[0] != sizeof flags) return false;
    for (std::uint64_t k = 0; k < count; ++k) {
        // Strictly rising offsets mean that each part has a length above zero.
        if (parts[k] >= parts[k + 1]) return false;
    }
    return true;
}

}  // namespace atshost
