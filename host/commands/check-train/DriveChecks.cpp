// The discovery drive's record laid beside the wiring its host reads: wired slots the plug-in
// never wrote, slots it wrote that nothing reads, sound commands to slots with no sound, and
// pilot lamps, needles, gauges and digital numbers fed values their element cannot show.
#include <algorithm>
#include <cmath>
#include <set>

#include "abi/HostRecords.h"
#include "host/commands/check-train/Checks.h"
#include "host/train/ConfigFile.h"

namespace atshost::checktrain {

namespace {

using train::PanelElement;
using train::PanelUse;
using train::SoundUse;

// openBVE's needle and digital gauge map 0 to 1000 when Minimum and Maximum are not given.
constexpr double kDefaultGaugeMinimum = 0.0;
constexpr double kDefaultGaugeMaximum = 1000.0;
// A digit of a subject (dN) below 10^N shows the blank image, state 10.
constexpr std::int64_t kBlankDigit = 10;
constexpr int kDecimalBase = 10;
// Values are listed one by one up to this many; more are given as a range.
constexpr std::size_t kListedValues = 6;

// The wiring the host of p reads: the uses in its own panel and sound files.
struct HostWiring {
    std::vector<const PanelUse*> panel;
    std::vector<const SoundUse*> sound;
};

HostWiring WiringOf(const train::Train& t, const PluginLine& p) {
    std::set<std::string> files;
    bool defaults = false;
    for (const train::Bve4Train& b : t.bve4) {
        if (b.host != p.host) continue;
        for (const train::PanelFile& f : b.panels) files.insert(f.shown);
        for (const train::SoundFile& f : b.sounds) files.insert(f.shown);
        defaults = true;
    }
    for (const train::Bve5Train& v : t.bve5) {
        if (v.shown != p.file) continue;
        for (const train::PanelFile& f : v.panels) files.insert(f.shown);
        for (const train::SoundFile& f : v.sounds) files.insert(f.shown);
    }
    HostWiring w;
    for (const PanelUse& u : t.wiring.panel) {
        const bool readable = u.kind == train::SubjectKind::kPluginSlot && u.slotParsed &&
                              u.slot >= 0 && u.slot < ats::kHostArraySize;
        if (u.readByHost && readable && files.contains(u.file)) w.panel.push_back(&u);
    }
    for (const SoundUse& s : t.wiring.sound) {
        const bool ours = s.isDefault ? defaults : files.contains(s.file);
        if (s.readByHost && ours && s.slot >= 0 && s.slot < ats::kHostArraySize) {
            w.sound.push_back(&s);
        }
    }
    return w;
}

// The DLL as messages name it: its file name.
std::string DllName(const PluginLine& p) {
    const std::string& path = p.path.empty() ? p.written : p.path;
    return path.substr(path.find_last_of("/\\") + 1);
}

std::string Element(const PanelUse& u) {
    return "[" + u.section + "] " + u.key + " = " + u.written;
}

bool BySubject(const PanelUse& u) { return train::KeyName(u.key) == "subject"; }

// The value an element reads of a slot holding x: x itself, or its digit dN as the host works it
// out (N 0: the units, also of a negative value; N above 0: that digit from 10^N on, else blank).
std::int64_t Seen(std::int64_t x, int digit) {
    if (digit < 0) return x;
    if (digit == 0) return x % kDecimalBase;
    std::int64_t power = 1;
    for (int i = 0; i < digit && power <= x; ++i) power *= kDecimalBase;
    return x >= power ? (x / power) % kDecimalBase : kBlankDigit;
}

// What an element saw of the slot during the drive, in increasing order.
struct SeenValues {
    std::vector<std::int64_t> values;
    bool more = false;  // the slot held more values than the drive kept
};

SeenValues SeenBy(const SlotValues& s, int digit) {
    std::set<std::int64_t> seen;
    for (const std::int32_t v : s.values) seen.insert(Seen(v, digit));
    seen.insert(Seen(s.least, digit));
    seen.insert(Seen(s.greatest, digit));
    return {{seen.begin(), seen.end()}, s.moreValues};
}

// "0, 1 and 2", or "-24 to 424 (37 values)".
std::string ValuesText(const SeenValues& seen) {
    const std::vector<std::int64_t>& v = seen.values;
    if (v.size() == 1) return "always " + std::to_string(v.front());
    if (v.size() <= kListedValues && !seen.more) {
        std::string text;
        for (std::size_t i = 0; i < v.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + std::to_string(v[i]);
        }
        return text;
    }
    return std::to_string(v.front()) + " to " + std::to_string(v.back()) + " (" +
           std::to_string(v.size()) + (seen.more ? " or more" : "") + " values)";
}

std::string SlotsField(const std::vector<int>& slots) {
    std::string text;
    for (const int s : slots) text += (text.empty() ? "" : ",") + std::to_string(s);
    return text;
}

// A command that makes the slot's sound play: once (1), or in a loop at a volume (-9999 to 0).
bool Plays(std::int32_t value) {
    return value == ats::kSoundPlayOnce || (value > ats::kSoundStop && value <= ats::kSoundLoop);
}

void NeverWritten(CheckRun& run, const PluginLine& p, const HostWiring& w, const SlotUse& use) {
    const std::string dll = DllName(p);
    for (const PanelUse* u : w.panel) {
        if (use[static_cast<std::size_t>(u->slot)].frames > 0) continue;
        const std::string slot = std::to_string(u->slot);
        const bool plain = BySubject(*u) && train::KeyName(u->written) == "ats" + slot;
        Finding& f = run.findings.Add(
            "slot-never-written", u->file, u->line,
            plain ? u->written + " is never written by " + dll + " during the drive"
                  : Element(*u) + " reads panel slot " + slot + ", which " + dll +
                        " never writes during the drive",
            "Wire a slot the plug-in writes (its documentation lists them): this one keeps "
            "the 0 the host starts it with.");
        f.fields = {{"slot", slot}, {"plugin", dll}};
    }
    for (const SoundUse* s : w.sound) {
        if (s->isDefault || use[static_cast<std::size_t>(kSoundBase + s->slot)].frames > 0) {
            continue;
        }
        const std::string slot = std::to_string(s->slot);
        Finding& f = run.findings.Add(
            "slot-never-written", s->file, s->line,
            "sound slot " + slot + " (" + s->written + ") is never written by " + dll +
                " during the drive, so the sound never plays",
            "Give the sound a slot the plug-in plays (its documentation lists them), or "
            "remove the line.");
        f.fields = {{"slot", slot}, {"plugin", dll}};
    }
}

void NotWired(CheckRun& run, const PluginLine& p, const HostWiring& w, const SlotUse& use) {
    const std::string dll = DllName(p);
    std::set<std::int64_t> panelRead, soundGiven;
    for (const PanelUse* u : w.panel) panelRead.insert(u->slot);
    for (const SoundUse* s : w.sound) soundGiven.insert(s->slot);
    std::vector<int> panel, silent, played;
    std::string panelText, silentText, playedText;
    for (int slot = 0; slot < kAllSlots; ++slot) {
        const SlotValues& s = use[static_cast<std::size_t>(slot)];
        if (s.frames == 0) continue;
        const bool isPanel = slot < kSoundBase;
        const int index = isPanel ? slot : slot - kSoundBase;
        if (isPanel ? panelRead.contains(index) : soundGiven.contains(index)) continue;
        const bool plays = !isPanel && std::any_of(s.values.begin(), s.values.end(), Plays);
        std::vector<int>& into = isPanel ? panel : plays ? played : silent;
        into.push_back(index);
    }
    if (!panel.empty()) {
        std::string values;
        for (const int slot : panel) {
            values += (values.empty() ? "" : "; ") + std::to_string(slot) + ": " +
                      ValuesText(SeenBy(use[static_cast<std::size_t>(slot)], -1));
        }
        Finding& f = run.findings.Add(
            "slot-not-wired", p.file, p.line,
            dll + " writes panel slot" + (panel.size() > 1 ? "s " : " ") + SlotList(panel) +
                " during the drive (" + values + "), which no panel element reads",
            "Nothing to change unless the train should show them: the plug-in's documentation "
            "says what each holds.");
        f.fields = {{"slots", SlotsField(panel)}, {"plugin", dll}};
    }
    if (!silent.empty()) {
        Finding& f = run.findings.Add(
            "slot-not-wired", p.file, p.line,
            dll + " writes sound slot" + (silent.size() > 1 ? "s " : " ") + SlotList(silent) +
                " during the drive, with no command that plays, and the train gives " +
                (silent.size() > 1 ? "them" : "it") + " no sound",
            "Nothing to change: those commands only stop or continue a sound.");
        f.fields = {{"slots", SlotsField(silent)}, {"plugin", dll}};
    }
    if (!played.empty()) {
        Finding& f = run.findings.Add(
            "sound-without-file", p.file, p.line,
            dll + " plays sound slot" + (played.size() > 1 ? "s " : " ") + SlotList(played) +
                " during the drive, which the train gives no sound, so nothing is heard "
                "(openBVE ignores a command to a slot without one)",
            "Give the slot" + std::string(played.size() > 1 ? "s" : "") +
                " a sound in the sound file's ATS section if the train should have " +
                (played.size() > 1 ? "them." : "it."));
        f.fields = {{"slots", SlotsField(played)}, {"plugin", dll}};
    }
}

bool ParseBound(const std::string& text, double& value) {
    return !text.empty() && train::ParseLooseNumber(text, value) && std::isfinite(value);
}

void ElementValues(CheckRun& run, const PluginLine& p, const HostWiring& w, const SlotUse& use) {
    const std::string dll = DllName(p);
    for (const PanelUse* u : w.panel) {
        const SlotValues& s = use[static_cast<std::size_t>(u->slot)];
        // A function maps the value itself, which this check does not follow.
        if (s.frames == 0 || !BySubject(*u)) continue;
        const SeenValues seen = SeenBy(s, u->digit);
        const std::string fed =
            Element(*u) + " is fed " + ValuesText(seen) + " by " + dll + " during the drive";
        const std::int64_t least = seen.values.front(), greatest = seen.values.back();
        if (u->element == PanelElement::kPilotLamp) {
            const bool onOff = std::all_of(seen.values.begin(), seen.values.end(),
                                           [](std::int64_t v) { return v == 0 || v == 1; });
            if (onOff) continue;
            Finding& f = run.findings.Add(
                "lamp-values", u->file, u->line,
                fed + "; a pilot lamp is lit at exactly 1 and dark at any other value",
                "Wire the lamp to a slot that holds 0 and 1, or show this slot with a needle "
                "or a digital number.");
            f.fields = {{"slot", std::to_string(u->slot)}, {"values", ValuesText(seen)}};
            continue;
        }
        if (u->element == PanelElement::kDigitalNumber) {
            if (least >= 0) continue;
            Finding& f = run.findings.Add(
                "gauge-range", u->file, u->line,
                fed + "; a digital number has no image for a value below 0",
                "Wire a slot that is never negative, or show this one with a needle.");
            f.fields = {{"slot", std::to_string(u->slot)}, {"values", ValuesText(seen)}};
            continue;
        }
        const bool gauge = u->element == PanelElement::kNeedle ||
                           u->element == PanelElement::kDigitalGauge ||
                           u->element == PanelElement::kLinearGauge;
        if (!gauge) continue;
        double minimum = kDefaultGaugeMinimum, maximum = kDefaultGaugeMaximum;
        // A bound that is no number is not followed; one not given is openBVE's default, which
        // its linear gauge has none of that this check can rely on.
        if ((!u->minimum.empty() && !ParseBound(u->minimum, minimum)) ||
            (!u->maximum.empty() && !ParseBound(u->maximum, maximum))) {
            continue;
        }
        const bool defaulted = u->minimum.empty() || u->maximum.empty();
        if (defaulted && u->element == PanelElement::kLinearGauge) continue;
        const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
        if (static_cast<double>(least) >= low && static_cast<double>(greatest) <= high) continue;
        char range[96];
        std::snprintf(range, sizeof range, "%g to %g", minimum, maximum);
        Finding& f = run.findings.Add(
            "gauge-range", u->file, u->line,
            fed + ", which leaves the range " + range + " of its Minimum and Maximum" +
                (defaulted ? " (openBVE's default where one is not given)" : "") +
                ": the element goes past the ends its angles or size give",
            "Set Minimum and Maximum to the range the plug-in's documentation gives for slot " +
                std::to_string(u->slot) + " (the drive saw " + std::to_string(least) + " to " +
                std::to_string(greatest) + ").");
        f.fields = {
            {"slot", std::to_string(u->slot)}, {"values", ValuesText(seen)}, {"range", range}};
    }
}

}  // namespace

void CheckDrive(CheckRun& run, const PluginLine& plugin) {
    const HostWiring wiring = WiringOf(run.train, plugin);
    const SlotUse& use = plugin.drive.slots;
    NeverWritten(run, plugin, wiring, use);
    NotWired(run, plugin, wiring, use);
    ElementValues(run, plugin, wiring, use);
}

}  // namespace atshost::checktrain
