/*
 * Turns a train folder into what a run can borrow: scenario text parsed into defaults, and the
 * path of the DLL the train names. ReadTrainForRun comes first: it reads the folder, picks the
 * plug-in, and has DefaultsText write vehicle and name statements that go through ParseScenario
 * like a scenario of the user's own. TakeTrain then merges the result into the run's scenario and
 * words the summary line. The two share a TrainForRun, whose texts and counts are filled while the
 * statements are written.
 */
#include "host/commands/run/TrainForRun.h"

#include <map>

#include "host/calls/HostArrays.h"
#include "host/train/TrainFolder.h"

namespace atshost {

namespace {

// A slot read by more elements than this is named by these and a count of the others.
constexpr int kNamedElements = 3;

bool InArrays(std::int64_t slot) { return slot >= 0 && slot < kHostSlots; }

// Text a name statement keeps whole: no comment sign, no line break.
std::string NameText(std::string text) {
    // Each sign that would end the statement or start a comment becomes one space, so the text
    // keeps its length and stays on one line.
    for (char& c : text) {
        if (c == '#' || c == '\n' || c == '\r' || c == '\0') c = ' ';
    }
    return text;
}

std::string SpecText(const train::VehicleSpec& s) {
    return "BrakeNotches " + std::to_string(s.brakeNotches) + ", PowerNotches " +
           std::to_string(s.powerNotches) + ", AtsNotch " + std::to_string(s.atsNotch) +
           ", B67Notch " + std::to_string(s.b67Notch) + ", Cars " + std::to_string(s.cars);
}

// The train host that reads the train as the profile's simulator does.
std::vector<const train::TrainHost*> HostsOf(const HostProfile* profile) {
    // A missing profile, or one whose name matches no train host, gives an empty list, which
    // leaves the choice of host to ReadTrain.
    const train::TrainHost* host = profile ? train::FindTrainHost(profile->name) : nullptr;
    if (host == nullptr) return {};
    return {host};
}

// The name statements and the vehicle statement of the train, as scenario text.
std::string DefaultsText(const train::Train& t, TrainForRun& out) {
    std::string text;
    for (const train::Bve4Train& b : t.bve4) {
        // The first train whose train.dat was found with a supported header supplies the vehicle
        // statement; the loop ends there, so at most one is written.
        if (b.trainDatShown.empty() || b.trainDat.header == train::TrainDatHeader::kUnsupported) {
            continue;
        }
        const train::VehicleSpec& s = b.spec.spec;
        text += "vehicle " + std::to_string(s.brakeNotches) + " " + std::to_string(s.powerNotches) +
                " " + std::to_string(s.atsNotch) + " " + std::to_string(s.b67Notch) + " " +
                std::to_string(s.cars) + "\n";
        out.specText = SpecText(s);
        out.specFrom = b.trainDatShown;
        break;
    }
    // An empty specFrom is the sign that no vehicle statement was written; TakeTrain tests the
    // same field, and specText then carries the reason instead of numbers.
    if (out.specFrom.empty()) {
        out.specText = t.bve4.empty() ? "none: a BVE 5/6 train's parameters are not read"
                                      : "none: there is no train.dat the host reads";
    }
    // Grouping by slot gives one name statement per slot, in ascending order, however many
    // elements read it.
    std::map<std::int64_t, std::vector<std::string>> panel;
    for (const train::PanelUse& u : t.wiring.panel) {
        const bool named = u.readByHost && u.kind == train::SubjectKind::kPluginSlot &&
                           u.slotParsed && InArrays(u.slot);
        if (named)
            panel[u.slot].push_back(u.section + " (" + u.file + ":" + std::to_string(u.line) + ")");
    }
    for (const auto& [slot, elements] : panel) {
        std::string name;
        for (std::size_t i = 0; i < elements.size() && i < kNamedElements; ++i) {
            name += (i == 0 ? "" : ", ") + elements[i];
        }
        // With five elements on a slot the name lists three and ends in "and 2 more".
        if (elements.size() > kNamedElements) {
            name += " and " + std::to_string(elements.size() - kNamedElements) + " more";
        }
        text += "name panel " + std::to_string(slot) + " " + NameText(name) + "\n";
        ++out.panelNames;
    }
    std::map<std::int64_t, std::string> sound;
    for (const train::SoundUse& s : t.wiring.sound) {
        // The name is the file without its folder: "snd\bell.wav" gives "bell.wav". Where there is
        // no separator, npos + 1 wraps to 0 and the whole text is kept.
        if (!s.readByHost || !InArrays(s.slot) || s.written.empty()) continue;
        // A later line for the slot wins, as the host keeps the last.
        sound[s.slot] = s.written.substr(s.written.find_last_of("/\\") + 1);
    }
    for (const auto& [slot, file] : sound) {
        text += "name sound " + std::to_string(slot) + " " + NameText(file) + "\n";
        ++out.soundNames;
    }
    return text;
}

// The DLL the train names, preferring one of machine.
void PluginOf(const train::Train& t, unsigned machine, TrainForRun& out) {
    for (const train::FileReference& r : t.references) {
        if (r.kind != train::ReferenceKind::kPlugin || !train::Found(r.resolved)) continue;
        const bool fits = r.host != nullptr && r.host->pluginMachine == machine;
        // The first DLL found is held as a fallback, which only one of the right machine may
        // replace; the first that fits ends the search.
        if (!out.plugin.empty() && !fits) continue;
        out.plugin = r.resolved.path;
        out.pluginFrom =
            r.file + ":" + std::to_string(r.line) +
            (r.host && !r.host->pluginKey.empty() ? " (" + std::string(r.host->pluginKey) + ")"
                                                  : std::string());
        if (fits) return;
    }
}

}  // namespace

bool ReadTrainForRun(const std::string& folder, const HostProfile* profile, unsigned machine,
                     TrainForRun& out, std::string& error) {
    // Starting from an empty value matters because the name counts are only ever incremented, and
    // a reused object would carry the old ones on.
    out = TrainForRun{};
    out.folder = folder;
    train::Train t;
    if (!train::ReadTrain(folder, HostsOf(profile), t, error)) return false;
    out.filesRead = t.filesRead;
    PluginOf(t, machine, out);
    std::vector<std::string> errors;
    // DefaultsText does more than return text: it also fills specText, specFrom and the two name
    // counts in out.
    if (!ParseScenario(DefaultsText(t, out), folder, out.defaults, errors)) {
        return (error = errors.front(), false);
    }
    return true;
}

bool TakeTrain(Scenario& scenario, const TrainForRun& train, std::string& summary,
               std::string& error) {
    int own = 0;
    // Slots named by both sides must be counted before TakeDefaults, since afterwards the train's
    // names can no longer be told from the scenario's own. With 14 wired slots of which the
    // scenario names 3, the summary says 11 of 14.
    for (std::size_t slot = 0; slot < scenario.slotNames.size(); ++slot) {
        own += !scenario.slotNames[slot].empty() && !train.defaults.slotNames[slot].empty();
    }
    // Remembered for the same reason: after the merge, hasVehicle may be set by the train's
    // statement.
    const bool ownVehicle = scenario.hasVehicle;
    if (!TakeDefaults(scenario, train.defaults, error)) return false;
    summary = "from the train " + train.folder + ": the vehicle spec ";
    if (train.specFrom.empty()) {
        summary += train.specText;
    } else if (ownVehicle) {
        summary +=
            "of " + train.specFrom + " not sent, as the scenario's own vehicle statement wins";
    } else {
        summary += "(" + train.specText + ", " + train.specFrom + ") after every load";
    }
    const int named = train.panelNames + train.soundNames;
    summary += "; the names of " + std::to_string(named - own) + " of its " +
               std::to_string(named) + " wired slots" +
               (own > 0 ? " (the scenario names " + std::to_string(own) + " itself)" : "") + "\n";
    return true;
}

}  // namespace atshost
