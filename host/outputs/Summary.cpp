/*
 * Builds the end-of-run text in one string, top to bottom: frames and time, expectation or replay
 * results with the failures listed, warnings, the host's own summary, then the sound commands.
 * Warnings and sounds appear only when there are any. The lists of failures and warnings may hold
 * fewer entries than their counters tell, so the remainder is stated as a number.
 */
#include "host/outputs/Summary.h"

#include <cstdint>
#include <cstdio>

#include "host/text/Counted.h"

namespace atshost {

std::string Summarize(const Scenario& scenario, const RunReport& report) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %s, %.3f s simulated\n", scenario.fileName.c_str(),
                  Counted(report.frames, "frame", "frames").c_str(), report.simulatedMs / 1000.0);
    out += line;
    if (scenario.recording) {
        // A replay compares each of the plug-in's answers (a frame's, a version) with the
        // recorded one, and lists the first that differs: most after it follow from it.
        std::snprintf(line, sizeof line, "answers as recorded: %llu the same, %llu different\n",
                      static_cast<unsigned long long>(report.held),
                      static_cast<unsigned long long>(report.failed));
        out += line;
    } else if (scenario.expectationCount == 0 && report.held + report.failed == 0) {
        // Both tests are needed: results counted without an expect statement still get the held
        // and failed line below.
        out += "expectations: none (the scenario has no expect statement)\n";
    } else {
        std::snprintf(line, sizeof line, "expectations: %llu held, %llu failed\n",
                      static_cast<unsigned long long>(report.held),
                      static_cast<unsigned long long>(report.failed));
        out += line;
    }
    for (const std::string& failure : report.failures) out += "  " + failure + "\n";
    // The list may stop short of the counter: 25 failed with 20 listed ends in "and 5 more
    // failures". The test also keeps the unsigned subtraction from wrapping.
    if (report.failed > report.failures.size()) {
        const std::uint64_t more = report.failed - report.failures.size();
        out += "  and " + (scenario.recording
                               ? Counted(more, "more answer differs", "more answers differ")
                               : Counted(more, "more failure", "more failures")) +
               "\n";
    }
    if (scenario.recording) out += "recording: " + scenario.recording->end + "\n";
    if (report.warningCount > 0) {
        std::snprintf(line, sizeof line, "warnings: %llu (none fails the run)\n",
                      static_cast<unsigned long long>(report.warningCount));
        out += line;
        for (const std::string& warning : report.warnings) out += "  " + warning + "\n";
        if (report.warningCount > report.warnings.size()) {
            out += "  and " +
                   Counted(report.warningCount - report.warnings.size(), "more warning",
                           "more warnings") +
                   "\n";
        }
    }
    // Appended as it stands, with no indent or newline added.
    out += report.hostSummary;
    if (!report.sounds.empty()) {
        out += "sound commands, frames per slot:\n";
        // Neighbouring slots with the same counts share a line, as a sequence of sounds does.
        const auto& sounds = report.sounds;
        // Each pass prints one group, i to j, and resumes at j + 1. Slots 3, 4 and 5 with equal
        // counts and then slot 7 give two lines, 3 to 5 and 7, since a missing number ends a group
        // even if the counts agree.
        for (std::size_t i = 0; i < sounds.size();) {
            std::size_t j = i;
            // All four counts must agree, since the one line printed speaks for every slot of the
            // group.
            auto same = [](const SoundCounts& a, const SoundCounts& b) {
                return a.stop == b.stop && a.loop == b.loop && a.once == b.once &&
                       a.other == b.other;
            };
            while (j + 1 < sounds.size() && sounds[j + 1].first == sounds[j].first + 1 &&
                   same(sounds[j + 1].second, sounds[i].second)) {
                ++j;
            }
            const SoundCounts& c = sounds[i].second;
            // The slot as the trace names it, then the scenario's name for it, if any.
            auto label = [&](int slot) {
                // The report numbers sound slots from 0, while the scenario's names are indexed
                // over all slots, hence the base added.
                const std::string& name = scenario.slotNames[kSoundBase + slot];
                return SlotColumnName(kSoundBase + slot) + (name.empty() ? "" : " " + name);
            };
            out += "  " + label(sounds[i].first);
            if (j > i) out += " to " + label(sounds[j].first);
            std::snprintf(line, sizeof line, ": play once %llu, loop %llu, stop %llu",
                          static_cast<unsigned long long>(c.once),
                          static_cast<unsigned long long>(c.loop),
                          static_cast<unsigned long long>(c.stop));
            out += line;
            if (c.other > 0) {
                std::snprintf(line, sizeof line, ", other values %llu",
                              static_cast<unsigned long long>(c.other));
                out += line;
            }
            out += "\n";
            i = j + 1;
        }
    }
    return out;
}

}  // namespace atshost
