// Which plug-in each host loads: ats.cfg read by the host's rules, the vehicle file's Ats32 and
// Ats64 keys, and each DLL named: there, a DLL, of the machine the host loads.
#include "host/commands/check-train/Checks.h"

#include "host/win32/PeFile.h"

namespace atshost::checktrain {

namespace {

using train::AtsCfg;
using train::Found;
using train::PluginPathAttempt;
using train::Resolution;
using train::TrainHost;

// The DLL itself: a DLL, and of the machine this host loads.
void CheckDll(CheckRun& run, PluginLine& p, const std::string& path) {
    // Each early return below leaves p.usable unset, and CheckPluginCode passes over such a line,
    // so a DLL that fails a check here is never validated or driven.
    std::string error;
    PeFile pe;
    const std::string where = p.key == "ats.cfg" ? "ats.cfg" : p.key;
    if (!ReadPeFile(path, pe, error)) {
        const std::string why = error.substr(error.find(": ") + 2);
        // The reason is fitted into the sentence: one beginning "not " gets "which is" before it,
        // any other follows "which" directly and so has to open with a verb.
        run.findings.Add("plugin-not-dll", p.file, p.line,
                         where + " names " + Quoted(p.written) +
                             (why.starts_with("not ") ? ", which is " : ", which ") + why,
                         "Name the plug-in's DLL there.");
        return;
    }
    // Recorded before the two checks below, so the line still carries the machine when one of them
    // rejects the file. The name goes into messages; the number is what CheckPluginCode later
    // hands to the PluginSide.
    p.machine = MachineName(pe.machine);
    p.peMachine = pe.machine;
    if (!pe.isDll) {
        run.findings.Add("plugin-not-dll", p.file, p.line,
                         where + " names " + Quoted(p.written) + ", a " + p.machine +
                             " program rather than a DLL",
                         "Name the plug-in's DLL there.");
        return;
    }
    if (pe.machine != p.host->pluginMachine) {
        // The advice depends on what the host wants, not on what was found: an x64 DLL named for a
        // host whose pluginMachine is kMachineI386 gets the 32-bit advice.
        const bool wants32 = p.host->pluginMachine == train::kMachineI386;
        Finding& f = run.findings.Add(
            "plugin-machine", p.file, p.line,
            where + " names " + Quoted(p.written) + ", a " + p.machine + " DLL; " +
                HostTitle(*p.host) + " loads a plug-in named there only if it is " +
                MachineName(p.host->pluginMachine),
            wants32 ? "Name the 32-bit build of the plug-in here; a 64-bit build belongs on a BVE "
                      "6 vehicle file's Ats64 key."
                    : "Name the 64-bit build of the plug-in here; a 32-bit build belongs in "
                      "ats.cfg or on Ats32.");
        f.fields = {{"machine", p.machine}, {"host", std::string(p.host->name)}};
        return;
    }
    // Set only here, once the file has been read, is a DLL and matches the host's machine; dll is
    // the path CheckPluginCode then loads.
    p.usable = true;
    p.dll = path;
}

// Sorts one ats.cfg into its outcome. The order of the tests matters: a malformed, joined or
// missing path each returns with its own finding, so one cause is not reported twice, while a
// misread encoding goes on to the DLL's own checks.
void CheckAtsCfg(CheckRun& run, const train::Bve4Train& b) {
    const TrainHost& host = *b.host;
    // With no ats.cfg no PluginLine is added, as there is no name to report on; the finding says
    // what the host does instead.
    if (b.atsCfgShown.empty()) {
        run.findings.Add(
            "ats-cfg-missing", "ats.cfg", 0,
            "there is no ats.cfg, so " +
                std::string(host.readsOpenBveFiles ? "openBVE runs this train with its built-in "
                                                     "safety system"
                                                   : "BVE 4 runs this train with no plug-in"),
            "To load a plug-in, write its DLL's path, relative to the train folder, "
            "as the one line of ats.cfg.");
        return;
    }
    const AtsCfg& c = b.atsCfg;
    // The host's last attempt stands for its final reading: it is the one tested for a malformed
    // path, quoted when nothing is found, and used when hostFinds is set. back() needs at least
    // one attempt recorded.
    const PluginPathAttempt& last = c.hostAttempts.back();
    PluginLine p;
    p.host = &host;
    p.file = b.atsCfgShown;
    p.line = c.firstLine;
    p.key = "ats.cfg";
    // What the file says, kept for the lines that return early; once a DLL is found it is replaced
    // by the text that led to it.
    p.written = c.asWritten.text;
    if (last.resolved.resolution == Resolution::kMalformed) {
        run.findings.Add("plugin-path-malformed", p.file, p.line,
                         HostTitle(host) + " refuses the plug-in path " + Quoted(last.text) + ": " +
                             last.resolved.reason,
                         "Write the DLL's path relative to the train folder.");
        run.plugins.push_back(p);
        return;
    }
    // Null means that the host finds no DLL. The encoding case below may still point it at the
    // path as written.
    const PluginPathAttempt* used = c.hostFinds ? &last : nullptr;
    // Tested ahead of the encoding and missing cases because the joining explains the failure
    // better. Two content lines in a file not read line by line end here; the same two with
    // lineByLine set go on to the tests below.
    if (!c.hostFinds && c.contentLines >= 2 && !c.lineByLine) {
        run.findings.Add("ats-cfg-joined", p.file, p.line,
                         "ats.cfg has " + std::to_string(c.contentLines) + " lines, which " +
                             HostTitle(host) + " joins into one path, " + Quoted(last.text) +
                             ", which is not there",
                         "Write the DLL's path alone on one line; ats.cfg takes no comments.");
        run.plugins.push_back(p);
        return;
    }
    if (!c.hostFinds && Found(c.asWritten.resolved)) {
        // Found as written, not as the host reads it.
        std::string tried;
        // Builds one phrase from the attempts in order. Two of them give: X for "a.dll", then as Y
        // for "b.dll", which the message puts after "it looks as".
        for (const PluginPathAttempt& a : c.hostAttempts) {
            tried += (tried.empty() ? "" : ", then as ") + std::string(EncodingName(a.encoding)) +
                     " for " + Quoted(a.text);
        }
        run.findings.Add("encoding-misread", p.file, p.line,
                         "ats.cfg is written in " + std::string(EncodingName(c.written.encoding)) +
                             ", but " + HostTitle(host) + " reads it in the train's encoding (" +
                             EncodingName(host.trainEncoding) +
                             " unless the player picks another): it looks " + "as " + tried +
                             " and finds no DLL",
                         "Save ats.cfg in " + std::string(EncodingName(host.trainEncoding)) +
                             ", or give the DLL and its folders names in ASCII letters.");
        // The DLL exists under the path as written, so its type and machine are still checked,
        // although this host would not reach it until the encoding is put right.
        used = &c.asWritten;
    }
    if (used == nullptr) {
        // The empty test must come first, since front() on an empty string is undefined. A leading
        // blank is pointed out because it is easily overlooked in the quoted path.
        const bool spaced =
            !last.text.empty() && (last.text.front() == ' ' || last.text.front() == '\t');
        run.findings.Add(
            "plugin-missing", p.file, p.line,
            "ats.cfg names " + Quoted(last.text) + ", which is not there (" + HostTitle(host) +
                " looks for " + train::Shown(run.train.folder, last.resolved.path) + ")" +
                (spaced ? "; the path starts with white space, which the host keeps" : ""),
            "Put the DLL there, or write its path relative to the train folder.");
        run.plugins.push_back(p);
        return;
    }
    // From here used is not null, and written and path both come from the same attempt.
    p.written = used->text;
    p.path = train::Shown(run.train.folder, used->resolved.path);
    // A finding without a return: the DLL was found, so it goes on to CheckDll.
    if (used->foundWithoutTrailingSpace) {
        run.findings.Add("ats-cfg-trailing-space", p.file, p.line,
                         "the path " + Quoted(used->text) +
                             " ends in spaces or periods, which the host keeps: Windows drops "
                             "them from a name and finds the DLL, other systems do not",
                         "Remove what follows the file name.");
    }
    // Reached only when a DLL was found; a long file whose path is missing has already returned
    // with plugin-missing.
    if (c.lineByLine) {
        run.findings.Add("ats-cfg-long", p.file, p.line,
                         "ats.cfg is over 260 characters, so " + HostTitle(host) +
                             " reads its first line alone, without what follows ';'",
                         "Keep ats.cfg to the DLL's path.");
    }
    // CheckDll has to run before push_back, which stores a copy: what it set on p afterwards would
    // be lost to the report.
    CheckDll(run, p, used->resolved.path);
    run.plugins.push_back(p);
}

void CheckVehicleKeys(CheckRun& run, const train::Bve5Train& v) {
    // Each host of this format is checked on its own key, so one vehicle file can add several
    // plug-in lines, for instance one for Ats32 and one for Ats64.
    for (const TrainHost* host : run.train.hosts) {
        if (host->format != train::TrainFormat::kBve5) continue;
        const train::FileReference* ref = nullptr;
        for (const train::FileReference& r : run.train.references) {
            // The loop does not stop at a match, so when a key is given more than once for the
            // same host and file, the last reference wins.
            if (r.kind == train::ReferenceKind::kPlugin && r.host == host && r.file == v.shown) {
                ref = &r;
            }
        }
        const std::string key(host->pluginKey);
        // No key is reported as a finding but adds no plug-in line, and the other hosts are still
        // checked.
        if (ref == nullptr) {
            run.findings.Add("vehicle-no-plugin", v.shown, 0,
                             "the vehicle file has no " + key + " key, so " + HostTitle(*host) +
                                 " runs this train without a plug-in",
                             "To load one there, add '" + key +
                                 " = PATH.dll' with the DLL's path relative to the vehicle file.");
            continue;
        }
        PluginLine p;
        p.host = host;
        p.file = v.shown;
        p.line = ref->line;
        p.key = key;
        p.written = ref->written;
        // Malformed is tested before Found, so a refused path is not also called missing. All
        // three branches reach the push_back below, which keeps a line for each key written, but
        // only the last can make it usable.
        if (ref->resolved.resolution == Resolution::kMalformed) {
            run.findings.Add("plugin-path-malformed", p.file, p.line,
                             key + " = " + ref->written + " is refused: " + ref->resolved.reason,
                             "Write the DLL's path relative to the vehicle file.");
        } else if (!Found(ref->resolved)) {
            run.findings.Add("plugin-missing", p.file, p.line,
                             key + " names " + Quoted(ref->written) + ", which is not there (" +
                                 train::Shown(run.train.folder, ref->resolved.path) + ")",
                             "Put the DLL there, or write its path relative to the vehicle "
                             "file.");
        } else {
            p.path = train::Shown(run.train.folder, ref->resolved.path);
            CheckDll(run, p, ref->resolved.path);
        }
        run.plugins.push_back(p);
    }
}

}  // namespace

// Fills run.plugins, which CheckPluginCode goes through, so it has to run first. Lines and
// findings come out with the ats.cfg trains ahead of the vehicle files.
void CheckPlugins(CheckRun& run) {
    for (const train::Bve4Train& b : run.train.bve4) CheckAtsCfg(run, b);
    for (const train::Bve5Train& v : run.train.bve5) CheckVehicleKeys(run, v);
}

}  // namespace atshost::checktrain
