/*
 * Parses the format line that opens a BVE 5/6 file, then picks the plug-in, panel and sound
 * entries out of a vehicle file. The header is read from raw bytes because it names the encoding
 * needed to decode the rest; the second step takes the decoded text together with that header.
 */
#include "host/train/VehicleFile.h"

#include "host/train/ConfigFile.h"

namespace atshost::train {

namespace {

// The trailing space is part of the prefix, so a longer word starting with "BveTs" does not pass.
constexpr std::string_view kPrefix = "bvets ";
// Longer than any format line, which ends well within it.
constexpr std::size_t kHeaderBytes = 256;

struct EncodingAlias {
    std::string_view name;  // lowered
    TextEncoding encoding;
};

// The names .NET's Encoding.GetEncoding knows for the encodings train files are written in.
constexpr EncodingAlias kEncodingNames[] = {
    {"utf-8", TextEncoding::kUtf8},         {"utf8", TextEncoding::kUtf8},
    {"us-ascii", TextEncoding::kUtf8},      {"ascii", TextEncoding::kUtf8},
    {"shift_jis", TextEncoding::kShiftJis}, {"shift-jis", TextEncoding::kShiftJis},
    {"sjis", TextEncoding::kShiftJis},      {"x-sjis", TextEncoding::kShiftJis},
    {"cp932", TextEncoding::kShiftJis},     {"windows-31j", TextEncoding::kShiftJis},
    {"ms932", TextEncoding::kShiftJis},     {"utf-16", TextEncoding::kUtf16Le},
    {"unicode", TextEncoding::kUtf16Le},    {"utf-16le", TextEncoding::kUtf16Le},
    {"utf-16be", TextEncoding::kUtf16Be},   {"windows-1252", TextEncoding::kWindows1252},
    {"iso-8859-1", TextEncoding::kLatin1},  {"iso_8859-1", TextEncoding::kLatin1},
    {"latin1", TextEncoding::kLatin1},
};

}  // namespace

// For "BveTs Vehicle 2.00:utf-8" the colon splits off "utf-8", and the last space of "Vehicle
// 2.00" then parts kind "vehicle" from version "2.00". Use header only when this returns true, as
// some fields may be set before a check fails.
bool ReadBveTsHeader(std::string_view bytes, BveTsHeader& header) {
    TextEncoding marked;
    std::size_t mark = 0;
    if (FindByteOrderMark(bytes, marked, mark) && marked != TextEncoding::kUtf8) return false;
    // Skips the byte order mark and caps the search, so a file without line breaks is not copied
    // whole.
    bytes = bytes.substr(mark, kHeaderBytes);
    std::string line(bytes.substr(0, bytes.find_first_of("\r\n")));
    if (!StartsWithIgnoringAsciiCase(line, kPrefix)) return false;
    std::string_view rest = std::string_view(line).substr(kPrefix.size());
    std::string_view encoding;
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
        encoding = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
        // Has to look before Trim removes the very spaces it reports.
        header.spacedColon =
            (!rest.empty() && rest.back() == ' ') || (!encoding.empty() && encoding.front() == ' ');
        encoding = Trim(encoding);
    }
    rest = Trim(rest);
    // The last space is used because a kind may itself contain spaces, as "instrument panel" does.
    const std::size_t space = rest.find_last_of(' ');
    if (space == std::string::npos) return false;
    header.version = std::string(rest.substr(space + 1));
    if (header.version.empty() || header.version[0] < '0' || header.version[0] > '9') return false;
    header.kind = LowerAscii(Trim(rest.substr(0, space)));
    header.encodingName = std::string(encoding);
    header.encodingKnown = true;
    header.encoding = TextEncoding::kUtf8;
    if (!encoding.empty()) {
        // An unlisted name leaves encoding at UTF-8 with encodingKnown false, so a caller can
        // still decode the file and report the name.
        header.encodingKnown = false;
        for (const EncodingAlias& a : kEncodingNames) {
            if (EqualsIgnoringAsciiCase(encoding, a.name)) {
                header.encoding = a.encoding;
                header.encodingKnown = true;
            }
        }
    }
    return true;
}

VehicleFile ReadVehicleFile(const BveTsHeader& header, std::string_view text) {
    VehicleFile file;
    file.header = header;
    const CfgFile cfg = ParseCfg(text, kBveTsSyntax);
    struct Wanted {
        std::string_view key;
        VehicleKey& into;
    };
    // Each row refers to a field of file, so a match writes straight into the result.
    const Wanted wanted[] = {
        {"panel", file.panel}, {"sound", file.sound}, {"ats32", file.ats32}, {"ats64", file.ats64}};
    for (const CfgSection& section : cfg.sections) {
        for (const CfgEntry& e : section.entries) {
            for (const Wanted& w : wanted) {
                if (KeyName(e.key) == w.key) w.into = {e.line, e.value};
            }
        }
    }
    return file;
}

}  // namespace atshost::train
