// What the two halves of the recording reader share (RecordingHeader.cpp reads the header and
// the session records, RecordingReader.cpp the calls): the byte source and a few helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/recording/Recording.h"

namespace atshost {

// The file read forwards in large pieces.
struct RecordingReader::Source {
    static constexpr std::size_t kPiece = 1 << 20;
    // Kept before the latest offset asked for, so that a record may be read again from its start.
    static constexpr std::size_t kKeptBehind = 1 << 16;

    std::FILE* file = nullptr;
    std::vector<std::uint8_t> buffer;
    std::uint64_t start = 0;  // the file offset of buffer[0]
    bool atEof = false;

    ~Source() {
        if (file != nullptr) std::fclose(file);
    }
    // n bytes at offset (at most kKeptBehind before the furthest offset asked for), or null where
    // the file ends first; available then says how many there are.
    const std::uint8_t* At(std::uint64_t offset, std::size_t n, std::size_t* available = nullptr) {
        if (available != nullptr) *available = 0;
        if (offset < start) return nullptr;
        // Bytes never asked for are read past.
        while (!atEof && offset - start > buffer.size()) {
            start += buffer.size();
            buffer.clear();
            Fill(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, offset - start)));
        }
        if (offset - start > buffer.size()) return nullptr;
        const auto have = [&] { return buffer.size() - static_cast<std::size_t>(offset - start); };
        if (have() < n && !atEof) {
            const std::uint64_t before = offset - start;
            const auto drop =
                static_cast<std::ptrdiff_t>(before > kKeptBehind ? before - kKeptBehind : 0);
            buffer.erase(buffer.begin(), buffer.begin() + drop);
            start += static_cast<std::uint64_t>(drop);
            while (!atEof && have() < n) Fill(std::max(n - have(), kPiece));
        }
        if (available != nullptr) *available = have();
        return have() < n ? nullptr : buffer.data() + (offset - start);
    }
    void Fill(std::size_t more) {
        const std::size_t old = buffer.size();
        buffer.resize(old + more);
        const std::size_t got = std::fread(buffer.data() + old, 1, more, file);
        buffer.resize(old + got);
        if (got < more) atEof = true;
    }
};

namespace recording {

template <typename T>
T Get(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// 0x and digits, such as "0x7F" for a tag.
inline std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

inline const char* ExportName(int index) { return ats::kExportNames[index]; }

}  // namespace recording

}  // namespace atshost
