#include "host/text/Nearest.h"

#include <algorithm>

namespace atshost {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The most edits that still read as a slip of the keyboard for words of these lengths.
std::size_t MostEdits(std::size_t a, std::size_t b) {
    const std::size_t shorter = std::min(a, b);
    const std::size_t byLength = std::max(a, b) / 3;
    // A word of one letter changed into another is no slip: it is another word.
    return std::min(std::max<std::size_t>(byLength, 1), shorter == 0 ? 0 : shorter - 1);
}

// The digits of a word, in order: bve4 and bve5, A1 and A3 name other things, not slips.
std::string Digits(std::string_view word) {
    std::string digits;
    for (const char c : word) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the table, the one two back for a swap.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
                Folded(a[i - 2]) == Folded(b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

std::vector<std::string_view> Nearest(std::string_view word,
                                      const std::vector<std::string_view>& known) {
    std::vector<std::string_view> nearest;
    std::size_t best = 0;
    const std::string digits = Digits(word);
    for (const std::string_view k : known) {
        if (k == word) continue;
        const std::string theirs = Digits(k);
        if (!digits.empty() && !theirs.empty() && digits != theirs) continue;
        // Every edit changes the length by one at most: words whose lengths differ by more than
        // the edits allowed are passed over unmeasured (a long line read as one word, say).
        const std::size_t apart =
            word.size() > k.size() ? word.size() - k.size() : k.size() - word.size();
        if (apart > MostEdits(word.size(), k.size())) continue;
        const std::size_t d = EditDistance(word, k);
        // Only the case differs: as near as a word can be.
        if (d > 0 && d > MostEdits(word.size(), k.size())) continue;
        if (nearest.empty() || d < best) {
            nearest.assign(1, k);
            best = d;
        } else if (d == best && std::find(nearest.begin(), nearest.end(), k) == nearest.end()) {
            nearest.push_back(k);
        }
    }
    return nearest;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known,
                       std::string_view before, std::string_view after) {
    const std::vector<std::string_view> nearest = Nearest(word, known);
    if (nearest.empty()) return {};
    std::string text = "did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
        text.append(before).append(nearest[i]).append(after);
    }
    return text + "?";
}

}  // namespace atshost
