/*
 * Answers three questions for RunCommand about recordings among its scenarios: whether the options
 * given can apply, which plug-in to fall back on, and what to print about the plug-in. All three
 * go by Scenario::recording, which is null for an ordinary scenario. The answers are strings, with
 * empty meaning no objection or no default, and nothing is printed here.
 */
#include "host/commands/run/RecordingRun.h"

#include <cstdint>
#include <cstdio>

#include "host/platform/Files.h"
#include "recorder/Sha256.h"

namespace atshost {

namespace {

// Gives 64 lowercase hex digits, or an empty string when the file cannot be read. The form matters
// because RecordedPluginLines compares it as text with the recorded sum.
std::string Sha256Of(const std::string& path) {
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, error)) return {};
    std::uint8_t digest[32];
    atsrec::Sha256(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), digest);
    std::string text;
    // Two digits and the terminating zero; %02x keeps the leading zero, so byte 10 becomes "0a".
    char digits[3];
    for (const std::uint8_t b : digest) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

bool AnyRecording(const std::vector<Scenario>& scenarios) {
    for (const Scenario& s : scenarios) {
        if (s.recording) return true;
    }
    return false;
}

}  // namespace

std::string ReplayRefusal(const Command& c, const std::vector<Scenario>& scenarios) {
    if (!AnyRecording(scenarios)) return {};
    if (c.host != nullptr) {
        return "--host: a recording is replayed with the calls as its host made them, so no host "
               "profile applies (atshost explain RECORDING says which profile they match)";
    }
    if (c.markUnwritten) {
        return "--mark-unwritten: a recording is replayed with the arrays as its host had them "
               "(atshost import RECORDING makes a scenario to play that way)";
    }
    return {};
}

std::string RecordedPluginDefault(const Command& c, const std::vector<Scenario>& scenarios) {
    // With several inputs there is no default, since one host plays them all and they may name
    // different plug-ins.
    if (!c.plugin.pluginPath.empty() || scenarios.size() != 1 || !scenarios[0].recording) return {};
    return scenarios[0].recording->plugin;
}

std::string RecordedPluginLines(const Scenario& recording, const std::string& pluginFile) {
    // The caller must have checked that recording is set; it is dereferenced here without a test.
    const RecordingFacts& r = *recording.recording;
    if (r.plugin.empty() && r.pluginBytes == 0) {
        return "recorded with: no plug-in (the recording holds no load of the recorder)\n";
    }
    std::string lines = "recorded with: " + r.plugin + " (" + std::to_string(r.pluginBytes) +
                        " bytes, SHA-256 " + r.sha256 + ")\n";
    if (pluginFile.empty()) return lines;
    const std::string played = Sha256Of(pluginFile);
    if (played == r.sha256)
        return lines + "replayed with: the same file (its SHA-256 is the same)\n";
    return lines + "replayed with: another file" +
           (played.empty() ? std::string() : " (SHA-256 " + played + ")") + "\n";
}

}  // namespace atshost
