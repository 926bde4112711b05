// A panel element's Subject as openBVE's panel2.cfg parser reads it: lowered; a trailing "dN"
// (N digits) cut off as the digit to show; "ats" followed by the slot number (a failed number
// reads slot 0); the rest matched to the subjects the host knows, an unknown one showing a
// constant 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace atshost::train {

enum class SubjectKind {
    kPluginSlot,  // ats<i>: the plug-in's panel slot i
    kAtc,         // atc: slot 271, which a BVE 4 plug-in cannot write
    kOther,       // a subject of the host's own (speed, pressures, doors, ...)
    kUnknown,     // not a subject: the host shows 1
};

// The slot the host reads for the atc subject.
inline constexpr int kAtcSlot = 271;

struct Subject {
    SubjectKind kind = SubjectKind::kUnknown;
    std::int64_t slot = 0;   // kPluginSlot: the slot, kAtc: kAtcSlot
    bool slotParsed = true;  // false: "ats" was followed by no number, so slot 0 is read
    int digit = -1;          // the N of a "dN" suffix; -1 for none
};

Subject ParseSubject(std::string_view text);

}  // namespace atshost::train
