// Sections: shared; the text for people; JSON; JUnit.
#include "host/commands/check-train/Report.h"

#include <algorithm>
#include <map>

#include "host/commands/check-train/PluginCodeReport.h"
#include "host/outputs/Markup.h"
#include "host/platform/Files.h"

namespace atshost::checktrain {

namespace {

// ---- Shared ----

std::string Where(const Finding& f) {
    if (f.file.empty()) return "(train folder)";
    return f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SpecText(const train::VehicleSpec& s) {
    return "BrakeNotches " + std::to_string(s.brakeNotches) + ", PowerNotches " +
           std::to_string(s.powerNotches) + ", AtsNotch " + std::to_string(s.atsNotch) +
           ", B67Notch " + std::to_string(s.b67Notch) + ", Cars " + std::to_string(s.cars);
}

constexpr const char* kBrakeTypes[] = {"electromagnetic straight air brake",
                                       "electric command brake", "automatic air brake"};

bool HasSpec(const train::Bve4Train& b) {
    return !b.trainDatShown.empty() && b.trainDat.header != train::TrainDatHeader::kUnsupported;
}

std::string PluginText(const PluginLine& p) {
    std::string text = p.file + ":" + std::to_string(p.line);
    if (p.key != "ats.cfg") text += " (" + p.key + ")";
    text += " names " + (p.path.empty() ? Quoted(p.written) : p.path);
    if (!p.machine.empty()) text += ", a " + p.machine + " DLL";
    if (!p.usable) text += " (not loaded: see below)";
    return text;
}

// Values grouped by a key, in the order the keys first come: "panel2.cfg 5, car0.animated 2".
class Tally {
  public:
    void Add(const std::string& key, const std::string& item) {
        auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&key](const Group& g) { return g.key == key; });
        if (it == groups_.end()) {
            groups_.push_back({key, item, 1});
        } else {
            it->items += ", " + item;
            ++it->count;
        }
    }
    std::string Counts() const {
        std::string text;
        for (const Group& g : groups_) {
            text += (text.empty() ? "" : ", ") + g.key + " " + std::to_string(g.count);
        }
        return text;
    }
    template <typename F>
    void Each(F f) const {
        for (const Group& g : groups_) f(g.key, g.items);
    }

  private:
    struct Group {
        std::string key, items;
        int count;
    };
    std::vector<Group> groups_;
};

template <typename Use>
std::string WiringText(const std::vector<Use>& uses, const char* one, const char* many) {
    Tally files;
    for (const Use& u : uses) files.Add(u.line == 0 ? "default files" : u.file, {});
    const std::string counts = files.Counts();
    return Counted(uses.size(), one, many) + (counts.empty() ? "" : " (" + counts + ")");
}

std::string HostList(const train::Train& t) {
    std::string text;
    for (const train::TrainHost* h : t.hosts) text += (text.empty() ? "" : ", ") + HostTitle(*h);
    return text;
}

// Each row that was not checked, with why.
std::vector<std::pair<const FindingRow*, std::string>> Unchecked(const Findings& findings) {
    std::vector<std::pair<const FindingRow*, std::string>> rows;
    for (const FindingRow& row : Registry()) {
        std::string why = findings.NotChecked(row);
        if (!why.empty()) rows.emplace_back(&row, std::move(why));
    }
    return rows;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// Writes the separators of a JSON list: nothing before the first item, a comma before the rest.
class JsonList {
  public:
    JsonList(std::FILE* out, const char* open) : out_(out) { std::fputs(open, out_); }
    std::FILE* Item() {
        std::fputs(first_ ? "\n    " : ",\n    ", out_);
        first_ = false;
        return out_;
    }
    void Close(const char* close) { std::fprintf(out_, "%s%s", first_ ? "" : "\n  ", close); }

  private:
    std::FILE* out_;
    bool first_ = true;
};

}  // namespace

std::vector<const Finding*> Ordered(const Findings& findings) {
    std::vector<const Finding*> ordered;
    for (const Finding& f : findings.all()) ordered.push_back(&f);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Finding* a, const Finding* b) {
        return a->row->severity < b->row->severity;
    });
    return ordered;
}

std::string Summary(const Findings& findings) {
    const auto count = [&findings](Severity s) {
        return static_cast<std::size_t>(findings.Count(s));
    };
    return Counted(count(Severity::kError), "error", "errors") + ", " +
           Counted(count(Severity::kWarn), "warning", "warnings") + ", " +
           Counted(count(Severity::kInfo), "note", "notes");
}

// ---- The text for people ----

void PrintReport(std::FILE* out, const ReportHeader& header, const CheckRun& run) {
    const train::Train& t = run.train;
    std::fprintf(out, "train: %s\nread as: %s\n", header.folder.c_str(), HostList(t).c_str());
    for (const PluginLine& p : run.plugins) {
        std::fprintf(out, "plug-in for %s: %s\n", HostTitle(*p.host).c_str(),
                     PluginText(p).c_str());
        PrintPluginCode(out, p);
    }
    for (const train::Bve4Train& b : t.bve4) {
        if (!HasSpec(b)) continue;
        const train::DerivedSpec& d = b.spec;
        std::fprintf(
            out, "vehicle spec %s passes to SetVehicleSpec: %s (%s: %s, %d brake notches%s)\n",
            HostTitle(*b.host).c_str(), SpecText(d.spec).c_str(), b.trainDatShown.c_str(),
            kBrakeTypes[d.brakeType], d.brakeNotchesWritten, d.holdBrake ? ", hold brake" : "");
    }
    std::fprintf(out, "wiring: %s, %s\n",
                 WiringText(t.wiring.panel, "panel reference to a plug-in slot",
                            "panel references to plug-in slots")
                     .c_str(),
                 WiringText(t.wiring.sound, "sound slot", "sound slots").c_str());
    const std::vector<const Finding*> ordered = Ordered(run.findings);
    if (!ordered.empty()) std::fputc('\n', out);
    for (const Finding* f : ordered) {
        std::fprintf(out, "%-5s %s: %s. %s [%s]\n", SeverityName(f->row->severity),
                     Where(*f).c_str(), f->message.c_str(), f->fix.c_str(), f->row->id);
    }
    Tally unchecked;
    for (const auto& entry : Unchecked(run.findings)) unchecked.Add(entry.second, entry.first->id);
    std::fputc('\n', out);
    unchecked.Each([out](const std::string& why, const std::string& ids) {
        std::fprintf(out, "not checked (%s): %s\n", why.c_str(), ids.c_str());
    });
    std::fprintf(out, "%s\n", Summary(run.findings).c_str());
}

// ---- JSON ----

bool WriteJson(const std::string& path, const ReportHeader& header, const CheckRun& run,
               int exitStatus) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    const train::Train& t = run.train;
    std::fprintf(o, "{\n  \"tool\": %s,\n  \"folder\": %s,\n  \"exit_status\": %d,\n",
                 JsonString(header.tool).c_str(), JsonString(header.folder).c_str(), exitStatus);
    std::fputs("  \"hosts\": [", o);
    for (std::size_t i = 0; i < t.hosts.size(); ++i) {
        std::fprintf(o, "%s%s", i ? ", " : "", JsonString(t.hosts[i]->name).c_str());
    }
    std::fputs("],\n", o);

    JsonList plugins(o, "  \"plugins\": [");
    for (const PluginLine& p : run.plugins) {
        std::fprintf(plugins.Item(),
                     "{\"host\": %s, \"file\": %s, \"line\": %d, \"key\": %s, \"written\": %s, "
                     "\"path\": %s, \"machine\": %s, \"usable\": %s",
                     JsonString(p.host->name).c_str(), JsonString(p.file).c_str(), p.line,
                     JsonString(p.key).c_str(), JsonString(p.written).c_str(),
                     JsonString(p.path).c_str(), JsonString(p.machine).c_str(), Bool(p.usable));
        if (p.usable) WritePluginCode(o, p);
        std::fputs("}", o);
    }
    plugins.Close("],\n");

    JsonList specs(o, "  \"vehicle_specs\": [");
    for (const train::Bve4Train& b : t.bve4) {
        if (!HasSpec(b)) continue;
        const train::VehicleSpec& s = b.spec.spec;
        std::fprintf(specs.Item(),
                     "{\"host\": %s, \"file\": %s, \"brake_notches\": %d, \"power_notches\": %d, "
                     "\"ats_notch\": %d, \"b67_notch\": %d, \"cars\": %d}",
                     JsonString(b.host->name).c_str(), JsonString(b.trainDatShown).c_str(),
                     s.brakeNotches, s.powerNotches, s.atsNotch, s.b67Notch, s.cars);
    }
    specs.Close("],\n");

    JsonList panel(o, "  \"panel_wiring\": [");
    for (const train::PanelUse& u : t.wiring.panel) {
        std::fprintf(panel.Item(),
                     "{\"file\": %s, \"line\": %d, \"section\": %s, \"key\": %s, \"written\": %s, "
                     "\"element\": %s, \"slot\": %lld, \"digit\": %d, \"minimum\": %s, "
                     "\"maximum\": %s, \"read_by_host\": %s}",
                     JsonString(u.file).c_str(), u.line, JsonString(u.section).c_str(),
                     JsonString(u.key).c_str(), JsonString(u.written).c_str(),
                     JsonString(train::PanelElementName(u.element)).c_str(),
                     static_cast<long long>(u.slot), u.digit, JsonString(u.minimum).c_str(),
                     JsonString(u.maximum).c_str(), Bool(u.readByHost));
    }
    panel.Close("],\n");

    JsonList sound(o, "  \"sound_wiring\": [");
    for (const train::SoundUse& s : t.wiring.sound) {
        std::fprintf(sound.Item(),
                     "{\"file\": %s, \"line\": %d, \"slot\": %lld, \"written\": %s, "
                     "\"found\": %s, \"default\": %s, \"read_by_host\": %s}",
                     JsonString(s.file).c_str(), s.line, static_cast<long long>(s.slot),
                     JsonString(s.written).c_str(), Bool(train::Found(s.resolved)),
                     Bool(s.isDefault), Bool(s.readByHost));
    }
    sound.Close("],\n");

    std::map<std::string, int> perRow;
    for (const Finding& f : run.findings.all()) ++perRow[f.row->id];
    JsonList checks(o, "  \"checks\": [");
    for (const FindingRow& row : Registry()) {
        const std::string why = run.findings.NotChecked(row);
        std::fprintf(checks.Item(),
                     "{\"id\": %s, \"severity\": %s, \"family\": %s, \"description\": %s, "
                     "\"checked\": %s, \"not_checked_because\": %s, \"findings\": %d}",
                     JsonString(row.id).c_str(), JsonString(SeverityName(row.severity)).c_str(),
                     JsonString(row.family).c_str(), JsonString(row.description).c_str(),
                     Bool(why.empty()), JsonString(why).c_str(), perRow[row.id]);
    }
    checks.Close("],\n");

    JsonList findings(o, "  \"findings\": [");
    for (const Finding* f : Ordered(run.findings)) {
        std::fprintf(findings.Item(),
                     "{\"id\": %s, \"severity\": %s, \"file\": %s, \"line\": %d, \"message\": %s, "
                     "\"fix\": %s",
                     JsonString(f->row->id).c_str(),
                     JsonString(SeverityName(f->row->severity)).c_str(),
                     JsonString(f->file).c_str(), f->line, JsonString(f->message).c_str(),
                     JsonString(f->fix).c_str());
        for (const auto& field : f->fields) {
            std::fprintf(o, ", %s: %s", JsonString(field.first).c_str(),
                         JsonString(field.second).c_str());
        }
        std::fputs("}", o);
    }
    findings.Close("],\n");

    std::fprintf(o,
                 "  \"summary\": {\"error\": %d, \"warn\": %d, \"info\": %d, "
                 "\"not_checked\": %zu}\n}\n",
                 run.findings.Count(Severity::kError), run.findings.Count(Severity::kWarn),
                 run.findings.Count(Severity::kInfo), Unchecked(run.findings).size());
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

// ---- JUnit ----

bool WriteJunit(const std::string& path, const ReportHeader& header, const CheckRun& run) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    // A testcase per row: failed by an error, skipped when not checked, its notes as its output.
    struct Case {
        const FindingRow* row;
        std::string notChecked, body;
        int count = 0;
    };
    std::vector<Case> cases;
    int failures = 0;
    std::size_t skipped = 0;
    for (const FindingRow& row : Registry()) {
        Case c{&row, run.findings.NotChecked(row), {}, 0};
        for (const Finding& f : run.findings.all()) {
            if (f.row != &row) continue;
            ++c.count;
            c.body += (c.body.empty() ? "" : "\n") + Where(f) + ": " + f.message + ". " + f.fix;
        }
        skipped += !c.notChecked.empty();
        failures += c.notChecked.empty() && c.count > 0 && row.severity == Severity::kError;
        cases.push_back(std::move(c));
    }
    std::fprintf(o,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<testsuites name=\"atshost check-train\">\n"
                 "  <testsuite name=\"%s\" tests=\"%zu\" failures=\"%d\" skipped=\"%zu\">\n",
                 XmlEscaped(header.folder).c_str(), cases.size(), failures, skipped);
    for (const Case& c : cases) {
        std::fprintf(o, "    <testcase classname=\"check-train.%s\" name=\"%s\">",
                     XmlEscaped(c.row->family).c_str(), XmlEscaped(c.row->id).c_str());
        if (!c.notChecked.empty()) {
            std::fprintf(o, "\n      <skipped message=\"%s\"/>\n    ",
                         XmlEscaped(c.notChecked).c_str());
        } else if (c.count > 0 && c.row->severity == Severity::kError) {
            std::fprintf(
                o, "\n      <failure message=\"%s\">%s</failure>\n    ",
                XmlEscaped(Counted(static_cast<std::size_t>(c.count), "error", "errors")).c_str(),
                XmlEscaped(c.body).c_str());
        } else if (c.count > 0) {
            std::fprintf(o, "\n      <system-out>%s: %s</system-out>\n    ",
                         SeverityName(c.row->severity), XmlEscaped(c.body).c_str());
        }
        std::fputs("</testcase>\n", o);
    }
    std::fputs("  </testsuite>\n</testsuites>\n", o);
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

}  // namespace atshost::checktrain
