/*
 * Sorts a subject into a plug-in slot, the atc slot, one of the host's own subjects or an unknown
 * one. A digit suffix is cut off first, so that the later comparisons see the bare name. The tests
 * then run from atc through the prefixes to the exact list, and whatever matches none keeps the
 * default kind, kUnknown.
 */
#include "host/train/PanelSubject.h"

#include <string>

#include "host/train/Text.h"

namespace atshost::train {

namespace {

// The host's own subjects (openBVE's Panel2Subject list, lowered), less ats<i>, atc, doorl<i>
// and doorr<i>, which take a number and are matched by prefix.
constexpr std::string_view kHostSubjects[] = {
    "true",
    "acc",
    "motor",
    "kmph",
    "mph",
    "ms",
    "locobrake",
    "locobrakenotch",
    "locobrakecylinder",
    "locobrakepipe",
    "bc",
    "mr",
    "sap",
    "bp",
    "er",
    "door",
    "csc",
    "power",
    "brake",
    "reverser",
    "rev",
    "hour",
    "min",
    "sec",
    "klaxon",
    "horn",
    "primaryklaxon",
    "primaryhorn",
    "secondaryklaxon",
    "secondaryhorn",
    "doorbuttonl",
    "doorbuttonr",
    "wiperposition",
    "routelimit",
    "wheelslip",
    "sanders",
    "sandlevel",
};

constexpr std::string_view kPluginPrefix = "ats";

}  // namespace

Subject ParseSubject(std::string_view text) {
    std::string s = LowerAscii(Trim(text));
    Subject subject;
    std::size_t digits = s.size();
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
    // "ats12d3" becomes "ats12" with digit 3, while "ats12" has no 'd' before its digits and stays
    // whole. A digit number too large for an int leaves digit at -1, though the suffix is still
    // removed.
    if (digits < s.size() && digits > 0 && s[digits - 1] == 'd') {
        std::int64_t n = 0;
        if (ParseDotNetInt(s.substr(digits), n)) subject.digit = static_cast<int>(n);
        s.resize(digits - 1);
    }
    if (s == "atc") {
        subject.kind = SubjectKind::kAtc;
        subject.slot = kAtcSlot;
        return subject;
    }
    if (s.starts_with(kPluginPrefix)) {
        subject.kind = SubjectKind::kPluginSlot;
        // "ats5" gives slot 5 and "ats-1" gives -1, so a caller must check the range itself.
        subject.slotParsed = ParseDotNetInt(s.substr(kPluginPrefix.size()), subject.slot);
        if (!subject.slotParsed) subject.slot = 0;
        return subject;
    }
    // What follows the prefix is not examined.
    if (s.starts_with("doorl") || s.starts_with("doorr")) {
        subject.kind = SubjectKind::kOther;
        return subject;
    }
    for (std::string_view known : kHostSubjects) {
        if (s == known) subject.kind = SubjectKind::kOther;
    }
    return subject;
}

}  // namespace atshost::train
