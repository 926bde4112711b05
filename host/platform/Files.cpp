// The parts of Files.h that are the same on every system: they read and write through streams
// that OpenStream opens (FilesPosix.cpp, FilesWindows.cpp).
#include "host/platform/Files.h"

#include <cstring>

#include "host/platform/SystemFiles.h"

namespace atshost {

using system::LastError;

namespace {

// What one read or copy step takes.
constexpr std::size_t kChunkBytes = 65536;

}  // namespace

bool ReadLine(std::FILE* f, std::string& line) {
    line.clear();
    char buffer[4096];
    // Each turn takes at most 4095 characters, so a line of 5000 arrives as 4095, then 905 and its
    // line break.
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        const std::size_t n = std::strlen(buffer);
        if (n > 0 && buffer[n - 1] == '\n') return (line.append(buffer, n - 1), true);
        line.append(buffer, n);
    }
    // An empty line has already returned true above; what is left here is a last line without a
    // line break, or nothing at the end.
    return !line.empty();
}

std::string NotARegularFile(const std::string& path) {
    switch (system::Examine(path).kind) {
        case system::FileKind::Folder:
            return "a folder";
        case system::FileKind::Other:
            return "a device or a pipe";
        // Links, missing paths and those that cannot be examined end up here together with regular
        // files.
        default:
            return "";
    }
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* f = OpenStream(path, "rb");
    if (f == nullptr) {
        error = path + ": cannot read: " + LastError();
        return false;
    }
    // A failed open leaves the caller's text as it was, while a failed read leaves the part read
    // so far.
    text.clear();
    char buffer[kChunkBytes];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 at the end and on an error alike; only the flag tells them apart.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    if (!ok) error = path + ": cannot read: " + LastError();
    return ok;
}

bool CopyFileInto(const std::string& from, const std::string& to, std::string& error) {
    // The source is opened first, so that one that cannot be read returns before "wb" empties the
    // destination.
    const OpenedFile in(OpenStream(from, "rb"));
    if (!in) return (error = from + ": cannot read: " + LastError(), false);
    std::FILE* out = OpenStream(to, "wb");
    if (out == nullptr) return (error = to + ": cannot write: " + LastError(), false);
    char buffer[kChunkBytes];
    std::size_t n;
    bool ok = true;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
        ok = std::fwrite(buffer, 1, n, out) == n;
    }
    ok = ok && std::ferror(in.get()) == 0;
    // fclose stands before ok so that the stream is closed even after a failed copy.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) error = to + ": cannot write: " + LastError();
    return ok;
}

}  // namespace atshost
