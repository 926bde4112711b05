#include "host/commands/check-train/PluginCodeReport.h"

#include "host/outputs/Markup.h"

namespace atshost::checktrain {

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// The slots of one array the drive saw written: "0 to 5 and 8 to 11", or "none".
std::string WrittenSlots(const SlotUse& use, int base) {
    std::vector<int> slots;
    for (int slot = 0; slot < kHostSlots; ++slot) {
        if (use[static_cast<std::size_t>(base + slot)].frames > 0) slots.push_back(slot);
    }
    return slots.empty() ? "none" : SlotList(slots);
}

}  // namespace

void PrintPluginCode(std::FILE* out, const PluginLine& p) {
    if (!p.usable) return;
    if (!p.notLoaded.empty()) {
        std::fprintf(out, "  not loaded here: %s\n", p.notLoaded.c_str());
        return;
    }
    if (!p.validated) {
        std::fprintf(out, "  validator: did not run: %s\n", p.validationError.c_str());
    } else {
        std::fprintf(out, "  validator's file and export checks (the full report: %s):\n",
                     p.validateCommand.c_str());
        constexpr int kIdColumn = 18;
        for (const ValidatorLine& l : p.validation) {
            std::fprintf(out, "    %-4s  %-*s %s\n", l.status.c_str(), kIdColumn, l.id.c_str(),
                         l.summary.c_str());
        }
    }
    const DriveRecord& d = p.drive;
    if (!d.ran) {
        std::fprintf(out, "  discovery drive: did not run to its end: %s\n", d.failure.c_str());
        return;
    }
    std::fprintf(out,
                 "  discovery drive, as %s calls a plug-in, vehicle spec from %s: %llu frames, "
                 "%.3f s simulated, in %.2f s\n",
                 d.profile.c_str(), d.specFrom.c_str(), static_cast<unsigned long long>(d.frames),
                 static_cast<double>(d.simulatedMs) / 1000.0, d.seconds);
    std::fprintf(out, "    written: panel slots %s; sound slots %s\n",
                 WrittenSlots(d.slots, 0).c_str(), WrittenSlots(d.slots, kSoundBase).c_str());
    // What the host refused or marked invalid, as the run's summary begins it.
    constexpr std::size_t kShownFailures = 3;
    for (std::size_t i = 0; i < d.hostFailures.size() && i < kShownFailures; ++i) {
        std::fprintf(out, "    %s\n", d.hostFailures[i].c_str());
    }
    if (d.hostFailureCount > kShownFailures) {
        std::fprintf(out, "    and %llu more (the JSON report lists the first %zu)\n",
                     static_cast<unsigned long long>(d.hostFailureCount - kShownFailures),
                     d.hostFailures.size());
    }
}

void WritePluginCode(std::FILE* o, const PluginLine& p) {
    std::fprintf(o,
                 ", \"not_loaded_because\": %s, \"validated\": %s, \"validation_error\": %s, "
                 "\"validate_command\": %s, \"validation\": [",
                 JsonString(p.notLoaded).c_str(), Bool(p.validated),
                 JsonString(p.validationError).c_str(), JsonString(p.validateCommand).c_str());
    for (std::size_t i = 0; i < p.validation.size(); ++i) {
        const ValidatorLine& l = p.validation[i];
        std::fprintf(o, "%s{\"id\": %s, \"family\": %s, \"status\": %s, \"summary\": %s}",
                     i ? ", " : "", JsonString(l.id).c_str(), JsonString(l.family).c_str(),
                     JsonString(l.status).c_str(), JsonString(l.summary).c_str());
    }
    const DriveRecord& d = p.drive;
    std::fprintf(o,
                 "], \"drive\": {\"ran\": %s, \"profile\": %s, \"spec_from\": %s, "
                 "\"frames\": %llu, \"simulated_ms\": %lld, \"seconds\": %.3f, \"failure\": %s, "
                 "\"host_failures\": [",
                 Bool(d.ran), JsonString(d.profile).c_str(), JsonString(d.specFrom).c_str(),
                 static_cast<unsigned long long>(d.frames), static_cast<long long>(d.simulatedMs),
                 d.seconds, JsonString(d.failure).c_str());
    for (std::size_t i = 0; i < d.hostFailures.size(); ++i) {
        std::fprintf(o, "%s%s", i ? ", " : "", JsonString(d.hostFailures[i]).c_str());
    }
    std::fputs("], \"written\": [", o);
    bool first = true;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const SlotValues& s = d.slots[static_cast<std::size_t>(slot)];
        if (s.frames == 0) continue;
        std::fprintf(o,
                     "%s{\"slot\": %s, \"frames\": %llu, \"least\": %d, \"greatest\": %d, "
                     "\"more_values\": %s, \"values\": [",
                     first ? "" : ", ", JsonString(SlotColumnName(slot)).c_str(),
                     static_cast<unsigned long long>(s.frames), static_cast<int>(s.least),
                     static_cast<int>(s.greatest), Bool(s.moreValues));
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            std::fprintf(o, "%s%d", i ? ", " : "", static_cast<int>(s.values[i]));
        }
        std::fputs("]}", o);
        first = false;
    }
    std::fputs("]}", o);
}

}  // namespace atshost::checktrain
