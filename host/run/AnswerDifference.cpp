/*
 * Compares one recorded answer with the replayed one and puts the difference into words. An answer
 * that is not a frame is compared by its version alone. For a frame the four handles come first
 * and then both arrays, all reporting through one lambda that keeps the first difference and
 * counts the rest.
 */
#include "host/run/AnswerDifference.h"

#include <cstdio>
#include <cstring>

namespace atshost {

namespace {

// The cast prints a negative number as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
std::string Hex(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

bool SameSlots(const std::int32_t* a, const std::int32_t* b) {
    return std::memcmp(a, b, sizeof(std::int32_t) * kHostSlots) == 0;
}

}  // namespace

std::string AnswerDifference(const RecordedAnswer& recorded, const ReplayedAnswer& r) {
    if (!recorded.frame) {
        if (r.haveVersion && r.version == recorded.version) return {};
        return "GetPluginVersion recorded " + Hex(recorded.version) + ", replayed " +
               (r.haveVersion ? Hex(r.version) : std::string("no answer"));
    }
    // got, want and kHandles are matched by index, so all three need the same order.
    const std::int32_t got[] = {r.command.brake, r.command.power, r.command.reverser,
                                r.command.constantSpeed};
    const std::int32_t want[] = {recorded.command.brake, recorded.command.power,
                                 recorded.command.reverser, recorded.command.constantSpeed};
    constexpr const char* kHandles[] = {"brake", "power", "reverser", "constant"};
    std::string first;
    int more = 0;
    const auto differ = [&](const std::string& name, std::int32_t want, std::int32_t got) {
        if (first.empty()) {
            first =
                name + " recorded " + std::to_string(want) + ", replayed " + std::to_string(got);
        } else {
            ++more;
        }
    };
    for (int h = 0; h < 4; ++h) {
        if (got[h] != want[h]) differ(kHandles[h], want[h], got[h]);
    }
    // Nearly every answer is the same: the arrays are compared whole before slot by slot.
    if (!SameSlots(r.panel, recorded.slots.data()) ||
        !SameSlots(r.sound, recorded.slots.data() + kSoundBase)) {
        // Recorded slots lie in one row, the panel's first and the sound array's from kSoundBase
        // on, so the row's index is split to find the replayed value.
        for (int slot = 0; slot < kAllSlots; ++slot) {
            const std::int32_t g = slot < kSoundBase ? r.panel[slot] : r.sound[slot - kSoundBase];
            const std::int32_t w = recorded.slots[static_cast<std::size_t>(slot)];
            if (g != w) differ(SlotColumnName(slot), w, g);
        }
    }
    if (first.empty()) return {};
    // more leaves out the first difference: three differing values give "and 2 more values
    // differ".
    if (more > 0) {
        first += " (and " + std::to_string(more) +
                 (more == 1 ? " more value differs" : " more values differ") + " on this frame)";
    }
    return "frame " + std::to_string(r.frame) + " (" + std::to_string(r.time) + " ms): " + first;
}

}  // namespace atshost
