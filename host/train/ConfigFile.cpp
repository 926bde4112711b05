/*
 * Reads the decoded text of a train file in one pass and sorts its lines into sections, each with
 * keyed entries and plain lines. Comments are cut before a line is classified, and a line goes to
 * the section opened last, so the order of the file is kept. Keys are stored as written; KeyName
 * evens out case and white space when FindKey compares them, and ParseCfg puts section names
 * through it once.
 */
#include "host/train/ConfigFile.h"

#include "host/train/Text.h"

namespace atshost::train {

std::string KeyName(std::string_view key) { return LowerAscii(WithoutWhiteSpace(key)); }

// Scans to the end instead of stopping at a match, so a repeated key yields its last entry. The
// pointer leads into section.entries and lasts as long as that vector is left unchanged.
const CfgEntry* FindKey(const CfgSection& section, std::string_view key) {
    const std::string wanted = KeyName(key);
    const CfgEntry* found = nullptr;
    for (const CfgEntry& e : section.entries) {
        if (!e.indexed && KeyName(e.key) == wanted) found = &e;
    }
    return found;
}

CfgFile ParseCfg(std::string_view utf8, const CfgSyntax& syntax) {
    CfgFile file;
    // This unnamed section gives back() something to return before any "[Name]", and makes a size
    // of 1 mean that no section has started.
    file.sections.emplace_back();
    const std::vector<std::string> lines = SplitLines(utf8);
    for (std::size_t i = syntax.firstLineIsHeader ? 1 : 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        std::string_view text = lines[i];
        if (const std::size_t c = text.find_first_of(syntax.comments); c != std::string::npos) {
            text = text.substr(0, c);
        }
        text = Trim(text);
        if (text.empty()) continue;
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            CfgSection s;
            s.line = number;
            s.written = std::string(Trim(text.substr(1, text.size() - 2)));
            std::string name = KeyName(s.written);
            // "[Car3]" becomes name "car" and number 3, while "[12]" is all digits and stays
            // whole. Digits too large for an int are still cut off, but number stays -1.
            std::size_t digits = name.size();
            while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
            if (digits < name.size() && digits > 0) {
                std::int64_t n = 0;
                if (ParseDotNetInt(name.substr(digits), n)) s.number = static_cast<int>(n);
                name.resize(digits);
            }
            s.name = name;
            file.sections.push_back(std::move(s));
            continue;
        }
        if (!syntax.header.empty() && file.sections.size() == 1 &&
            EqualsIgnoringAsciiCase(text, syntax.header)) {
            file.headerFound = true;
            continue;
        }
        CfgSection& section = file.sections.back();
        // The first '=' divides the line, so a value may contain more of them.
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos) {
            section.plainLines.emplace_back(number, std::string(text));
            continue;
        }
        CfgEntry e;
        e.line = number;
        e.key = std::string(Trim(text.substr(0, eq)));
        e.value = std::string(Trim(text.substr(eq + 1)));
        e.indexed = ParseDotNetInt(e.key, e.index);
        section.entries.push_back(std::move(e));
    }
    return file;
}

}  // namespace atshost::train
