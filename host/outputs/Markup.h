// Text made safe for the reports and pictures atshost writes: XML (JUnit, SVG, the page's title)
// and JSON strings. Scenario text, file names and what a plug-in reports about itself all reach
// these, so every byte of any input must come out as well-formed markup.
#pragma once

#include <string>
#include <string_view>

namespace atshost {

// The text with &, <, > and " escaped; control bytes that XML 1.0 does not allow become '?'.
std::string XmlEscaped(std::string_view text);

// The text as a quoted JSON string, quotes, backslashes and control bytes escaped.
std::string JsonString(std::string_view text);

}  // namespace atshost
