/*
 * Resolves the paths written in train files against the real disk, and wraps the file system calls
 * it needs so that paths stay UTF-8 strings and lookup failures come back as plain values. A
 * reference is first refused on its text alone, then split into parts, and each part is looked up
 * in the listing of the folder reached so far. The result records whether the spelling matched,
 * matched only ignoring case, or led nowhere.
 */
#include "host/train/TrainPath.h"

#include <filesystem>
#include <system_error>

#include "host/train/Text.h"

namespace atshost::train {

namespace {

namespace fs = std::filesystem;

// Paths go to the file system library as UTF-8: its plain strings are in the system's code page
// on Windows, which cannot spell every name.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// u8string yields char8_t text, which does not convert to std::string implicitly, hence the copy.
std::string Utf8Of(const fs::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// What .NET's path functions refuse: a rooted path with a drive, or one of these characters.
constexpr std::string_view kRefusedCharacters = ":*?\"<>|";

bool IsDrivePath(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Empty parts are dropped, so "a//b" gives "a" and "b", and a leading separator does not make a
// path absolute. The loop runs one step past the end to flush the last part. The views point into
// text, which must outlive them.
std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/' && text[i] != '\\') continue;
        if (i > start) parts.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

bool OnlyPeriods(std::string_view part) { return part.find_first_not_of('.') == std::string::npos; }

}  // namespace

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads keep a missing or locked folder from throwing; the loop then simply
    // ends.
    for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(Utf8Of(it->path().filename()));
    }
    return names;
}

std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    const bool separated = folder.back() == '/' || folder.back() == '\\';
    return folder + (separated ? "" : "/") + std::string(name);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    // "/a" gives "/", keeping the root's own slash; a bare name such as "train.dat" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Shown(const std::string& root, const std::string& path) {
    // The prefix must end in a separator, or root "x/train" would also claim "x/train2/a.cfg".
    std::string prefix = root;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    std::string shown = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
    for (char& c : shown) {
        if (c == '\\') c = '/';
    }
    return shown;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathOf(path), ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(PathOf(path), ec);
}

std::uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(PathOf(path), ec);
    // On error file_size returns the largest value of its type, so it is replaced by 0; an empty
    // file gives 0 too.
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

bool Found(const ResolvedPath& resolved) {
    return resolved.resolution == Resolution::kExact ||
           resolved.resolution == Resolution::kIgnoringCase;
}

ResolvedPath ResolveTrainPath(const std::string& folder, std::string_view relative) {
    ResolvedPath r;
    // Tested before the character list, which also holds ':', so that a drive gets its own reason.
    if (IsDrivePath(relative)) {
        r.resolution = Resolution::kMalformed;
        r.reason = "it names a drive; train files name files relative to their folder";
        return r;
    }
    if (const std::size_t bad = relative.find_first_of(kRefusedCharacters);
        bad != std::string::npos) {
        r.resolution = Resolution::kMalformed;
        r.reason =
            std::string("it holds '") + relative[bad] + "', which Windows allows in no file name";
        return r;
    }
    const std::vector<std::string_view> parts = Parts(relative);
    // "Sound/.." is refused here, before the disk is touched, since its last part can only be a
    // folder.
    if (parts.empty() || OnlyPeriods(parts.back())) {
        r.resolution = Resolution::kMalformed;
        r.reason = "it names no file, only folders";
        return r;
    }
    std::string at = folder;
    r.resolution = Resolution::kExact;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (OnlyPeriods(part)) {
            // "." adds nothing, ".." adds one step up and "..." two. These steps are joined on
            // unchecked, because a directory listing never contains "." or "..".
            for (std::size_t up = 1; up < part.size(); ++up) at = Join(at, "..");
            continue;
        }
        // The entries are compared by name rather than by asking for the file, which a system
        // that ignores case would find either way.
        std::string exact, folded;
        // No early exit: an exact match may be listed after one that differs in case, and it must
        // win. Without one, the first entry that matches ignoring case is taken.
        for (const std::string& name : FolderEntries(at)) {
            if (name == part) exact = name;
            if (folded.empty() && EqualsIgnoringAsciiCase(name, part)) folded = name;
        }
        if (exact.empty() && folded.empty()) {
            r.resolution = Resolution::kMissing;
            r.path = at;
            for (std::size_t k = i; k < parts.size(); ++k) r.path = Join(r.path, parts[k]);
            return r;
        }
        // Once set, this result stays even if later parts match exactly, and the reason keeps the
        // first part that differed.
        if (exact.empty()) {
            r.resolution = Resolution::kIgnoringCase;
            if (r.reason.empty()) {
                r.reason = "'" + std::string(part) + "' is '" + folded + "' on disk";
            }
        }
        at = Join(at, exact.empty() ? folded : exact);
    }
    r.path = at;
    if (!IsFile(at)) r.resolution = Resolution::kMissing;  // a folder of that name
    return r;
}

}  // namespace atshost::train
