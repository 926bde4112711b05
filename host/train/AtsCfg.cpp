#include "host/train/AtsCfg.h"

namespace atshost::train {

namespace {

std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

// The path the host takes from the text: joined, or its first line over the limit.
std::string PathFrom(const DecodedText& text, std::string_view bytes, bool& lineByLine) {
    std::string joined = WithoutLineBreaks(text.utf8);
    lineByLine = Utf16Length(joined) > kAtsCfgJoinedLimit;
    if (!lineByLine) return joined;
    // This pass reads the file as .NET does by default (UTF-8 unless a mark says otherwise).
    for (const std::string& line :
         SplitLines(DecodeHonouringBom(bytes, TextEncoding::kUtf8).utf8)) {
        std::string_view l = line;
        if (const std::size_t c = l.find(';'); c != std::string::npos) l = l.substr(0, c);
        l = Trim(l);
        if (!l.empty()) return std::string(l);
    }
    return {};
}

PluginPathAttempt Attempt(const std::string& folder, TextEncoding encoding, std::string text) {
    PluginPathAttempt a;
    a.encoding = encoding;
    a.text = std::move(text);
    a.resolved = ResolveTrainPath(folder, a.text);
    if (a.resolved.resolution == Resolution::kMissing) {
        std::string_view trimmed = a.text;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '.')) {
            trimmed.remove_suffix(1);
        }
        if (trimmed.size() < a.text.size() && !trimmed.empty()) {
            ResolvedPath windows = ResolveTrainPath(folder, trimmed);
            if (Found(windows)) {
                a.resolved = windows;
                a.foundWithoutTrailingSpace = true;
            }
        }
    }
    return a;
}

}  // namespace

AtsCfg ReadAtsCfg(const std::string& folder, std::string_view bytes, const TrainHost& host) {
    AtsCfg cfg;
    cfg.written = DecodeAsWritten(bytes);
    const std::vector<std::string> lines = SplitLines(cfg.written.utf8);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) continue;
        if (cfg.contentLines++ == 0) cfg.firstLine = static_cast<int>(i) + 1;
    }

    const DecodedText first = DecodeHonouringBom(bytes, host.trainEncoding);
    cfg.hostAttempts.push_back(
        Attempt(folder, first.encoding, PathFrom(first, bytes, cfg.lineByLine)));
    // The second reading, as Windows-1252, comes only after a name that is not found; a
    // malformed one ends the search.
    if (cfg.hostAttempts.back().resolved.resolution == Resolution::kMissing) {
        const DecodedText retry = DecodeHonouringBom(bytes, TextEncoding::kWindows1252);
        cfg.hostAttempts.push_back(Attempt(folder, retry.encoding, WithoutLineBreaks(retry.utf8)));
    }
    cfg.hostFinds = Found(cfg.hostAttempts.back().resolved);

    bool ignored = false;
    cfg.asWritten = Attempt(folder, cfg.written.encoding, PathFrom(cfg.written, bytes, ignored));
    return cfg;
}

}  // namespace atshost::train
