// The known word nearest to a mistyped one, for the messages that suggest it: "unknown option
// --tarce: did you mean --trace?", "unknown statement 'frme': did you mean 'frame'?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace atshost {

// The edits (a letter put in, left out, changed, or two neighbours swapped) that turn a into b,
// ASCII letters compared without their case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The known words nearest to word, in their order in known: none when even the nearest is too far
// to be a slip (more than one edit in three letters, as many edits as a word has letters, or
// other digits: bve5 is not a slip for bve4).
std::vector<std::string_view> Nearest(std::string_view word,
                                      const std::vector<std::string_view>& known);

// "did you mean 'frame'?", "did you mean A1 or A2?" (each word between before and after), or
// empty when no known word is near.
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known,
                       std::string_view before = "", std::string_view after = "");

}  // namespace atshost
