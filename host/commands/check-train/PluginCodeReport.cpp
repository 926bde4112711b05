/*
 * Turns the results CheckPluginCode stored in a PluginLine into text and into JSON, without
 * changing them. The text stops at the first stage that leaves nothing more to show, while the
 * JSON writes its fields whatever the outcome, so its readers must look at "validated" and "ran"
 * before trusting the rest. Both take the written slots from the same drive record, where panel
 * and sound slots share one array.
 */
#include "host/commands/check-train/PluginCodeReport.h"


namespace atshost::checktrain {

namespace {

// The slots of one array the drive saw written: "0 to 5 and 8 to 11", or "none".
std::string WrittenSlots(const SlotUse& use, int base) {
    // Numbers are relative to base: an entry used at base + 5 is listed as 5. The array must reach
    // base + kHostSlots.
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
    // No return here: CheckPluginCode can play the drive even when the validator gave no report.
    if (!p.validated) {
        std::fprintf(out, "  validator: did not run: %s\n", p.validationError.c_str());
    } else {
        std::fprintf(out, "  validator's file and export checks (the full report: %s):\n",
                     p.validateCommand.c_str());
        // An int because the * in the format takes its width as one. A longer id is printed whole
        // and merely pushes its summary right.
        constexpr int kIdColumn = 18;
        for (const ValidatorLine& l : p.validation) {
            std::fprintf(out, "    %-4s  %-*s %s\n", l.status.c_str(), kIdColumn, l.id.c_str(),
                         l.summary.c_str());
        }
    }
    const DriveRecord& d = p.drive;
    // Covers a drive that was blocked, faulted or cut short. Slots are read only after a complete
    // drive, so no figures are printed for the others.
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
    // The count can be larger than the stored list: with 10 failures three are printed, then "and
    // 7 more". The comparison also keeps the unsigned subtraction from wrapping.
    if (d.hostFailureCount > kShownFailures) {
        std::fprintf(out, "    and %llu more (the JSON report lists the first %zu)\n",
                     static_cast<unsigned long long>(d.hostFailureCount - kShownFailures),
                     d.hostFailures.size());
    }
}

void WritePluginCode(JsonEmitter& j, const PluginLine& p) {
    j.Key("not_loaded_because").String(p.notLoaded);
    j.Key("validated").Bool(p.validated);
    j.Key("validation_error").String(p.validationError);
    j.Key("validate_command").String(p.validateCommand);
    j.Key("validation").Array();
    for (const ValidatorLine& l : p.validation) {
        j.Object();
        j.Key("id").String(l.id);
        j.Key("family").String(l.family);
        j.Key("status").String(l.status);
        j.Key("summary").String(l.summary);
        j.End();
    }
    j.End();
    const DriveRecord& d = p.drive;
    constexpr int kSecondsDecimals = 3;
    j.Key("drive").Object();
    j.Key("ran").Bool(d.ran);
    j.Key("profile").String(d.profile);
    j.Key("spec_from").String(d.specFrom);
    j.Key("frames").Unsigned(d.frames);
    j.Key("simulated_ms").Int(d.simulatedMs);
    j.Key("seconds").Fixed(d.seconds, kSecondsDecimals);
    j.Key("failure").String(d.failure);
    j.Key("host_failures").Array();
    for (const std::string& failure : d.hostFailures) j.String(failure);
    j.End();
    j.Key("written").Array();
    // Panel and sound slots go into one list, told apart by their column name; slots with no
    // frames are left out.
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const SlotValues& s = d.slots[static_cast<std::size_t>(slot)];
        if (s.frames == 0) continue;
        j.Object();
        j.Key("slot").String(SlotColumnName(slot));
        j.Key("frames").Unsigned(s.frames);
        j.Key("least").Int(s.least);
        j.Key("greatest").Int(s.greatest);
        j.Key("more_values").Bool(s.moreValues);
        j.Key("values").Array();
        for (const std::int32_t v : s.values) j.Int(v);
        // Closes the values, then the slot's object. The two after the loop close "written" and
        // "drive", leaving the caller's object open.
        j.End();
        j.End();
    }
    j.End();
    j.End();
}

}  // namespace atshost::checktrain
