// Sections: shared; the text for people; JSON; JUnit.
#include "host/commands/check-train/Report.h"

#include <algorithm>
#include <map>

#include "host/outputs/Markup.h"
#include "host/platform/Files.h"

namespace atshost::checktrain {

namespace {

// ---- Shared ----

std::string Where(const Finding& f) {
    if (f.file.empty()) return "(train folder)";
    return f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
}

std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SpecText(const train::VehicleSpec& s) {
    return "BrakeNotches " + std::to_string(s.brakeNotches) + ", PowerNotches " +
           std::to_string(s.powerNotches) + ", AtsNotch " + std::to_string(s.atsNotch) +
           ", B67Notch " + std::to_string(s.b67Notch) + ", Cars " + std::to_string(s.cars);
}

constexpr const char* kBrakeTypes[] = {"electromagnetic straight air brake",
                                       "electric command brake", "automatic air brake"};

std::string PluginText(const PluginLine& p) {
    std::string text = p.file + ":" + std::to_string(p.line);
    if (p.key != "ats.cfg") text += " (" + p.key + ")";
    text += " names " + (p.path.empty() ? Quoted(p.written) : p.path);
    if (!p.machine.empty()) text += ", a " + p.machine + " DLL";
    if (!p.usable) text += " (not loaded: see below)";
    return text;
}

// How many references each file has, "panel2.cfg 5, panel.animated 2".
template <typename Use>
std::string PerFile(const std::vector<Use>& uses) {
    std::vector<std::pair<std::string, int>> counts;
    for (const Use& u : uses) {
        const std::string file = u.line == 0 ? "default files" : u.file;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == file; });
        if (it == counts.end()) {
            counts.emplace_back(file, 1);
        } else {
            ++it->second;
        }
    }
    std::string text;
    for (const auto& [file, n] : counts) {
        text += (text.empty() ? "" : ", ") + file + " " + std::to_string(n);
    }
    return text;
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
    return Counted(findings.Count(Severity::kError), "error", "errors") + ", " +
           Counted(findings.Count(Severity::kWarn), "warning", "warnings") + ", " +
           Counted(findings.Count(Severity::kInfo), "note", "notes");
}

// ---- The text for people ----

void PrintReport(std::FILE* out, const ReportHeader& header, const CheckRun& run) {
    const train::Train& t = run.train;
    std::fprintf(out, "train: %s\nread as: %s\n", header.folder.c_str(), HostList(t).c_str());
    for (const PluginLine& p : run.plugins) {
        std::fprintf(out, "plug-in for %s: %s\n", HostTitle(*p.host).c_str(),
                     PluginText(p).c_str());
    }
    for (const train::Bve4Train& b : t.bve4) {
        if (b.trainDatShown.empty() || b.trainDat.header == train::TrainDatHeader::kUnsupported) {
            continue;
        }
        const train::DerivedSpec& d = b.spec;
        std::fprintf(
            out, "vehicle spec %s passes to SetVehicleSpec: %s (%s: %s, %d brake notches%s)\n",
            HostTitle(*b.host).c_str(), SpecText(d.spec).c_str(), b.trainDatShown.c_str(),
            kBrakeTypes[d.brakeType], d.brakeNotchesWritten, d.holdBrake ? ", hold brake" : "");
    }
    const train::Wiring& w = t.wiring;
    std::fprintf(
        out, "wiring: %s to plug-in slots%s%s, %s%s%s\n",
        Counted(static_cast<int>(w.panel.size()), "panel reference", "panel references").c_str(),
        w.panel.empty() ? "" : " (", w.panel.empty() ? "" : (PerFile(w.panel) + ")").c_str(),
        Counted(static_cast<int>(w.sound.size()), "sound slot", "sound slots").c_str(),
        w.sound.empty() ? "" : " (", w.sound.empty() ? "" : (PerFile(w.sound) + ")").c_str());
    const std::vector<const Finding*> ordered = Ordered(run.findings);
    if (!ordered.empty()) std::fputc('\n', out);
    for (const Finding* f : ordered) {
        std::fprintf(out, "%-5s %s: %s. %s [%s]\n", SeverityName(f->row->severity),
                     Where(*f).c_str(), f->message.c_str(), f->fix.c_str(), f->row->id);
    }
    // The rows not checked, grouped by why.
    std::vector<std::pair<std::string, std::string>> groups;
    for (const auto& [row, why] : Unchecked(run.findings)) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == why; });
        if (it == groups.end()) {
            groups.emplace_back(why, row->id);
        } else {
            it->second += std::string(", ") + row->id;
        }
    }
    std::fputc('\n', out);
    for (const auto& [why, ids] : groups) {
        std::fprintf(out, "not checked (%s): %s\n", why.c_str(), ids.c_str());
    }
    std::fprintf(out, "%s\n", Summary(run.findings).c_str());
}

// ---- JSON ----

bool WriteJson(const std::string& path, const ReportHeader& header, const CheckRun& run,
               int exitStatus) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    const train::Train& t = run.train;
    std::fprintf(o, "{\n  \"tool\": %s,\n  \"folder\": %s,\n  \"exit_status\": %d,\n  \"hosts\": [",
                 JsonString(header.tool).c_str(), JsonString(header.folder).c_str(), exitStatus);
    for (std::size_t i = 0; i < t.hosts.size(); ++i) {
        std::fprintf(o, "%s%s", i ? ", " : "", JsonString(t.hosts[i]->name).c_str());
    }
    std::fputs("],\n  \"plugins\": [", o);
    for (std::size_t i = 0; i < run.plugins.size(); ++i) {
        const PluginLine& p = run.plugins[i];
        std::fprintf(o,
                     "%s\n    {\"host\": %s, \"file\": %s, \"line\": %d, \"key\": %s, "
                     "\"written\": %s, \"path\": %s, \"machine\": %s, \"usable\": %s}",
                     i ? "," : "", JsonString(p.host->name).c_str(), JsonString(p.file).c_str(),
                     p.line, JsonString(p.key).c_str(), JsonString(p.written).c_str(),
                     JsonString(p.path).c_str(), JsonString(p.machine).c_str(),
                     p.usable ? "true" : "false");
    }
    std::fputs(
        run.plugins.empty() ? "],\n  \"vehicle_specs\": [" : "\n  ],\n  \"vehicle_specs\": [", o);
    const char* sep = "";
    for (const train::Bve4Train& b : t.bve4) {
        if (b.trainDatShown.empty() || b.trainDat.header == train::TrainDatHeader::kUnsupported) {
            continue;
        }
        const train::VehicleSpec& s = b.spec.spec;
        std::fprintf(o,
                     "%s\n    {\"host\": %s, \"file\": %s, \"brake_notches\": %d, "
                     "\"power_notches\": %d, \"ats_notch\": %d, \"b67_notch\": %d, \"cars\": %d}",
                     sep, JsonString(b.host->name).c_str(), JsonString(b.trainDatShown).c_str(),
                     s.brakeNotches, s.powerNotches, s.atsNotch, s.b67Notch, s.cars);
        sep = ",";
    }
    std::fputs(*sep ? "\n  ],\n  \"wiring\": {\"panel\": [" : "],\n  \"wiring\": {\"panel\": [", o);
    sep = "";
    for (const train::PanelUse& u : t.wiring.panel) {
        std::fprintf(o,
                     "%s\n    {\"file\": %s, \"line\": %d, \"section\": %s, \"key\": %s, "
                     "\"written\": %s, \"element\": %s, \"slot\": %lld, \"digit\": %d, "
                     "\"minimum\": %s, \"maximum\": %s, \"read_by_host\": %s}",
                     sep, JsonString(u.file).c_str(), u.line, JsonString(u.section).c_str(),
                     JsonString(u.key).c_str(), JsonString(u.written).c_str(),
                     JsonString(train::PanelElementName(u.element)).c_str(),
                     static_cast<long long>(u.slot), u.digit, JsonString(u.minimum).c_str(),
                     JsonString(u.maximum).c_str(), u.readByHost ? "true" : "false");
        sep = ",";
    }
    std::fputs(*sep ? "\n  ], \"sound\": [" : "], \"sound\": [", o);
    sep = "";
    for (const train::SoundUse& s : t.wiring.sound) {
        std::fprintf(o,
                     "%s\n    {\"file\": %s, \"line\": %d, \"slot\": %lld, \"written\": %s, "
                     "\"found\": %s, \"default\": %s, \"read_by_host\": %s}",
                     sep, JsonString(s.file).c_str(), s.line, static_cast<long long>(s.slot),
                     JsonString(s.written).c_str(), train::Found(s.resolved) ? "true" : "false",
                     s.isDefault ? "true" : "false", s.readByHost ? "true" : "false");
        sep = ",";
    }
    std::fputs(*sep ? "\n  ]},\n  \"checks\": [" : "]},\n  \"checks\": [", o);
    std::map<std::string, int> perRow;
    for (const Finding& f : run.findings.all()) ++perRow[f.row->id];
    sep = "";
    for (const FindingRow& row : Registry()) {
        const std::string why = run.findings.NotChecked(row);
        std::fprintf(o,
                     "%s\n    {\"id\": %s, \"severity\": %s, \"family\": %s, \"description\": %s, "
                     "\"checked\": %s, \"not_checked_because\": %s, \"findings\": %d}",
                     sep, JsonString(row.id).c_str(),
                     JsonString(SeverityName(row.severity)).c_str(), JsonString(row.family).c_str(),
                     JsonString(row.description).c_str(), why.empty() ? "true" : "false",
                     JsonString(why).c_str(), perRow[row.id]);
        sep = ",";
    }
    std::fputs("\n  ],\n  \"findings\": [", o);
    sep = "";
    for (const Finding* f : Ordered(run.findings)) {
        std::fprintf(o,
                     "%s\n    {\"id\": %s, \"severity\": %s, \"file\": %s, \"line\": %d, "
                     "\"message\": %s, \"fix\": %s",
                     sep, JsonString(f->row->id).c_str(),
                     JsonString(SeverityName(f->row->severity)).c_str(),
                     JsonString(f->file).c_str(), f->line, JsonString(f->message).c_str(),
                     JsonString(f->fix).c_str());
        for (const auto& [key, value] : f->fields) {
            std::fprintf(o, ", %s: %s", JsonString(key).c_str(), JsonString(value).c_str());
        }
        std::fputs("}", o);
        sep = ",";
    }
    std::fprintf(o,
                 "%s],\n  \"summary\": {\"error\": %d, \"warn\": %d, \"info\": %d, "
                 "\"not_checked\": %zu}\n}\n",
                 *sep ? "\n  " : "", run.findings.Count(Severity::kError),
                 run.findings.Count(Severity::kWarn), run.findings.Count(Severity::kInfo),
                 Unchecked(run.findings).size());
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

// ---- JUnit ----

bool WriteJunit(const std::string& path, const ReportHeader& header, const CheckRun& run) {
    std::FILE* o = OpenStream(path, "wb");
    if (o == nullptr) return false;
    const std::size_t rows = Registry().size();
    std::fprintf(
        o,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"atshost check-train\">\n"
        "  <testsuite name=\"%s\" tests=\"%zu\" failures=\"%d\" skipped=\"%zu\">\n",
        XmlEscaped(header.folder).c_str(), rows,
        [&] {
            int failed = 0;
            for (const FindingRow& row : Registry()) {
                bool error = false;
                for (const Finding& f : run.findings.all()) {
                    error |= f.row == &row && row.severity == Severity::kError;
                }
                failed += error;
            }
            return failed;
        }(),
        Unchecked(run.findings).size());
    for (const FindingRow& row : Registry()) {
        std::fprintf(o, "    <testcase classname=\"check-train.%s\" name=\"%s\">",
                     XmlEscaped(row.family).c_str(), XmlEscaped(row.id).c_str());
        std::string body;
        int count = 0;
        for (const Finding& f : run.findings.all()) {
            if (f.row != &row) continue;
            ++count;
            body += (body.empty() ? "" : "\n") + Where(f) + ": " + f.message + ". " + f.fix;
        }
        const std::string why = run.findings.NotChecked(row);
        if (!why.empty()) {
            std::fprintf(o, "\n      <skipped message=\"%s\"/>\n    ", XmlEscaped(why).c_str());
        } else if (count > 0 && row.severity == Severity::kError) {
            std::fprintf(o, "\n      <failure message=\"%s\">%s</failure>\n    ",
                         XmlEscaped(Counted(count, "error", "errors")).c_str(),
                         XmlEscaped(body).c_str());
        } else if (count > 0) {
            std::fprintf(o, "\n      <system-out>%s: %s</system-out>\n    ",
                         SeverityName(row.severity), XmlEscaped(body).c_str());
        }
        std::fputs("</testcase>\n", o);
    }
    std::fputs("  </testsuite>\n</testsuites>\n", o);
    const bool ok = std::ferror(o) == 0;
    return std::fclose(o) == 0 && ok;
}

}  // namespace atshost::checktrain
