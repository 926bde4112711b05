// Sections: shared; the text for people; JSON; JUnit.
#include "host/commands/check-train/Report.h"

#include <algorithm>
#include <map>

#include "host/commands/check-train/PluginCodeReport.h"
#include "host/outputs/ReportEmitter.h"
#include "host/platform/Files.h"
#include "host/text/Counted.h"

namespace atshost::checktrain {

namespace {

// ---- Shared ----

std::string Where(const Finding& f) {
    if (f.file.empty()) return "(train folder)";
    return f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
}

std::string SpecText(const train::VehicleSpec& s) {
    return "BrakeNotches " + std::to_string(s.brakeNotches) + ", PowerNotches " +
           std::to_string(s.powerNotches) + ", AtsNotch " + std::to_string(s.atsNotch) +
           ", B67Notch " + std::to_string(s.b67Notch) + ", Cars " + std::to_string(s.cars);
}

// PrintReport indexes this with the spec's brakeType and does not test the range, so the order has
// to follow the BrakeType numbers of train.dat (2 is the automatic air brake) and a spec shown has
// to hold 0 to 2.
constexpr const char* kBrakeTypes[] = {"electromagnetic straight air brake",
                                       "electric command brake", "automatic air brake"};

// False in the two cases where CheckVehicle gives up on a train before it looks at the spec: no
// train.dat, or a header openBVE refuses. The text and the JSON both leave such trains out, so
// that no values are shown that no file gave.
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
    // A search through the vector keeps the groups in the order they came, which a map would lose.
    // Adding x to a, y to b and then z to a leaves a with "x, z" and count 2, followed by b with
    // "y" and count 1.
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
    // Calls f with the key and the joined items of each group; the count is not passed on.
    template <typename F>
    void Each(F f) const {
        for (const Group& g : groups_) f(g.key, g.items);
    }

  private:
    // The count is kept on its own because it cannot be had from items: WiringText adds empty
    // items, and an item may hold a comma itself.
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
    // A reason that is not empty is the only sign that a row went unchecked, so a check that gives
    // up has to say why.
    std::vector<std::pair<const FindingRow*, std::string>> rows;
    for (const FindingRow& row : Registry()) {
        std::string why = findings.NotChecked(row);
        if (!why.empty()) rows.emplace_back(&row, std::move(why));
    }
    return rows;
}

}  // namespace

// The pointers lead into the collection's own vector, so nothing may be added to the findings
// while the list is in use.
std::vector<const Finding*> Ordered(const Findings& findings) {
    std::vector<const Finding*> ordered;
    for (const Finding& f : findings.all()) ordered.push_back(&f);
    // Compares the enumerators by value, so errors come first only as long as Severity lists them
    // from worst to mildest. The sort has to be a stable one to keep findings of equal severity in
    // the order found.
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
        // The bracket shows what the spec was worked out from, next to the values passed. The
        // brake notches as written are given there because they can differ from the BrakeNotches
        // of the spec.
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
    // The blank line depends on there being findings, since another is written before the rows not
    // checked; without the test a clean train would get two in a row.
    if (!ordered.empty()) std::fputc('\n', out);
    for (const Finding* f : ordered) {
        // The period after the message comes from this format, while the fix brings its own. A
        // check therefore writes its message without a period at the end and its fix as whole
        // sentences.
        std::fprintf(out, "%-5s %s: %s. %s [%s]\n", SeverityName(f->row->severity),
                     Where(*f).c_str(), f->message.c_str(), f->fix.c_str(), f->row->id);
    }
    Tally unchecked;
    // The reason is the key and the id the item, so rows with the same reason share a line. Both
    // drive needs start with the same text, so without a drive drive-fault stands on one line with
    // slot-never-written and the others.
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
    // One layout for the long lists, so that they are all set out alike; hosts and summary use the
    // emitter's default.
    const JsonEmitter::Layout list = JsonEmitter::Lines(4, 2);
    JsonEmitter j(o);
    j.Object(JsonEmitter::Lines(2, 0));
    j.Key("tool").String(header.tool);
    j.Key("folder").String(header.folder);
    j.Key("exit_status").Int(exitStatus);
    j.Key("hosts").Array();
    for (const train::TrainHost* h : t.hosts) j.String(h->name);
    j.End();

    j.Key("plugins").Array(list);
    for (const PluginLine& p : run.plugins) {
        j.Object();
        j.Key("host").String(p.host->name);
        j.Key("file").String(p.file);
        j.Key("line").Int(p.line);
        j.Key("key").String(p.key);
        j.Key("written").String(p.written);
        j.Key("path").String(p.path);
        j.Key("machine").String(p.machine);
        j.Key("usable").Bool(p.usable);
        // These keys are written for a usable plug-in only, so a reader of the JSON cannot count
        // on them in each entry.
        if (p.usable) WritePluginCode(j, p);
        j.End();
    }
    j.End();

    j.Key("vehicle_specs").Array(list);
    for (const train::Bve4Train& b : t.bve4) {
        // A train without a readable train.dat gets no entry, so this list can be shorter than the
        // list of hosts, or empty.
        if (!HasSpec(b)) continue;
        const train::VehicleSpec& s = b.spec.spec;
        j.Object();
        j.Key("host").String(b.host->name);
        j.Key("file").String(b.trainDatShown);
        j.Key("brake_notches").Int(s.brakeNotches);
        j.Key("power_notches").Int(s.powerNotches);
        j.Key("ats_notch").Int(s.atsNotch);
        j.Key("b67_notch").Int(s.b67Notch);
        j.Key("cars").Int(s.cars);
        j.End();
    }
    j.End();

    j.Key("panel_wiring").Array(list);
    for (const train::PanelUse& u : t.wiring.panel) {
        j.Object();
        j.Key("file").String(u.file);
        j.Key("line").Int(u.line);
        j.Key("section").String(u.section);
        j.Key("key").String(u.key);
        j.Key("written").String(u.written);
        j.Key("element").String(train::PanelElementName(u.element));
        j.Key("slot").Int(u.slot);
        j.Key("digit").Int(u.digit);
        j.Key("minimum").String(u.minimum);
        j.Key("maximum").String(u.maximum);
        j.Key("read_by_host").Bool(u.readByHost);
        j.End();
    }
    j.End();

    j.Key("sound_wiring").Array(list);
    for (const train::SoundUse& u : t.wiring.sound) {
        j.Object();
        j.Key("file").String(u.file);
        j.Key("line").Int(u.line);
        j.Key("slot").Int(u.slot);
        j.Key("written").String(u.written);
        j.Key("found").Bool(train::Found(u.resolved));
        j.Key("default").Bool(u.isDefault);
        j.Key("read_by_host").Bool(u.readByHost);
        j.End();
    }
    j.End();

    // Looking up a row without findings inserts 0, so each entry under checks gets a count.
    std::map<std::string, int> perRow;
    for (const Finding& f : run.findings.all()) ++perRow[f.row->id];
    j.Key("checks").Array(list);
    for (const FindingRow& row : Registry()) {
        // A count of 0 means that a row passed only when checked is true; otherwise nothing was
        // looked for and not_checked_because says why.
        const std::string why = run.findings.NotChecked(row);
        j.Object();
        j.Key("id").String(row.id);
        j.Key("severity").String(SeverityName(row.severity));
        j.Key("family").String(row.family);
        j.Key("description").String(row.description);
        j.Key("checked").Bool(why.empty());
        j.Key("not_checked_because").String(why);
        j.Key("findings").Int(perRow[row.id]);
        j.End();
    }
    j.End();

    j.Key("findings").Array(list);
    for (const Finding* f : Ordered(run.findings)) {
        j.Object();
        j.Key("id").String(f->row->id);
        j.Key("severity").String(SeverityName(f->row->severity));
        j.Key("file").String(f->file);
        j.Key("line").Int(f->line);
        j.Key("message").String(f->message);
        j.Key("fix").String(f->fix);
        // The extra fields go into the same object as the fixed keys. A check must not name one
        // id, severity, file, line, message or fix, or the object would hold that key twice.
        for (const auto& field : f->fields) j.Key(field.first).String(field.second);
        j.End();
    }
    j.End();

    j.Key("summary").Object();
    j.Key("error").Int(run.findings.Count(Severity::kError));
    j.Key("warn").Int(run.findings.Count(Severity::kWarn));
    j.Key("info").Int(run.findings.Count(Severity::kInfo));
    // Counts rows of the registry, while the three numbers before it count findings, of which a
    // row can have several.
    j.Key("not_checked").Unsigned(Unchecked(run.findings).size());
    j.End();
    j.End();
    const bool ok = j.Finish();
    // fclose stands first so that the file is closed even when the emitter failed. Its result
    // counts as well, because buffered output may only reach the disk here, and a full disk shows
    // up then.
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
    // The cases are gathered before anything is written, because the testsuite's opening tag
    // already carries the totals.
    std::vector<Case> cases;
    int failures = 0;
    std::size_t skipped = 0;
    for (const FindingRow& row : Registry()) {
        Case c{&row, run.findings.NotChecked(row), {}, 0};
        for (const Finding& f : run.findings.all()) {
            // Compares addresses, which works because Add takes its row from the same table that
            // Registry returns. If the loop took row by value, no finding would match.
            if (f.row != &row) continue;
            ++c.count;
            c.body += (c.body.empty() ? "" : "\n") + Where(f) + ": " + f.message + ". " + f.fix;
        }
        skipped += !c.notChecked.empty();
        // Counts testcases and not findings: an error row with three findings adds 1. The
        // condition has to stay the same as the one that writes a failure element below, or the
        // total would disagree with the elements.
        failures += c.notChecked.empty() && c.count > 0 && row.severity == Severity::kError;
        cases.push_back(std::move(c));
    }
    XmlEmitter x(o);
    x.Open("testsuites", {{"name", "atshost check-train"}});
    x.Open("testsuite", {{"name", header.folder},
                         {"tests", std::to_string(cases.size())},
                         {"failures", std::to_string(failures)},
                         {"skipped", std::to_string(skipped)}});
    for (const Case& c : cases) {
        const std::string classname = std::string("check-train.") + c.row->family;
        x.Open("testcase", {{"classname", classname}, {"name", c.row->id}});
        // The order of the branches matters: a row not checked is written as skipped whatever
        // findings it has, and is not counted among the failures either. A row that was checked
        // and has no findings gets an empty testcase, which is a pass.
        if (!c.notChecked.empty()) {
            x.Empty("skipped", {{"message", c.notChecked}});
        } else if (c.count > 0 && c.row->severity == Severity::kError) {
            x.Text("failure",
                   {{"message", Counted(static_cast<std::size_t>(c.count), "error", "errors")}},
                   c.body);
        } else if (c.count > 0) {
            // Warnings and notes go out as output, so their testcase still passes and only errors
            // turn the suite red.
            x.Text("system-out", {}, std::string(SeverityName(c.row->severity)) + ": " + c.body);
        }
        x.Close();
    }
    // These close testsuite and then testsuites; each testcase was closed inside the loop.
    x.Close();
    x.Close();
    const bool ok = x.Finish();
    return std::fclose(o) == 0 && ok;
}

}  // namespace atshost::checktrain
