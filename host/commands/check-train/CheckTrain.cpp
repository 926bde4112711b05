// Sections: usage; the command line; the whole command.
#include "host/commands/check-train/CheckTrain.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/CommandLine.h"
#include "host/commands/check-train/Checks.h"
#include "host/commands/check-train/Report.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/OutputSet.h"
#include "host/text/Nearest.h"

namespace atshost {

namespace {

using checktrain::CheckRun;
using checktrain::Severity;

// Checks one train folder from the command line and reports what it finds. The words after the
// command's name fill a Command, the train is read, the outputs asked for are opened under partial
// names, and the checks of the wiring and then of the plug-ins add to one CheckRun. The report
// goes to standard output and the same run feeds the JSON, JUnit and drive files, which are
// committed together at the end. The exit status is settled by the count of errors, unless an
// earlier step fails or the run is interrupted.
constexpr char kCheckerVersion[] = "atshost check-train 1.0";

// ---- Usage ----

const char kUsage[] =
    "usage: atshost check-train FOLDER [--host NAME] [--json FILE] [--junit FILE]\n"
    "                                   [--drive-scenario FILE]\n"
    "       atshost check-train --list\n"
    "\n"
    "Reads a train folder the way the simulator does and checks its plug-in and wiring: which\n"
    "DLL each simulator loads and whether its machine fits, the vehicle spec train.dat gives the\n"
    "plug-in, every panel and sound reference to the plug-in's slots with its file and line, the\n"
    "sound files, and how each text file's encoding is read. Then each DLL is loaded in a\n"
    "supervised child: the validator's file and export checks, and a discovery drive (a start,\n"
    "every ATS key, horns, doors, signals, speeds through overspeed, a restart) that records\n"
    "which slots the plug-in writes, laid beside the wiring. Prints a line per finding (ERROR,\n"
    "WARN or INFO, with the file, the line and what to change) and a summary.\n";

const char kFooter[] =
    "Each output is written whole or not at all.\n"
    "\n"
    "exit status: 0 no error; 1 errors; 2 the folder cannot be read, or an unusable output or\n"
    "command line; 130 interrupted (no output written).\n"
#ifndef _WIN32
    "\n"
    "This build loads no DLL: the validator and the drive are atshost.exe's (under Wine here).\n"
#endif
    ;

// ---- The command line ----

struct Command {
    // Every word that is no option; ParseCommandLine insists on exactly one, which becomes folder,
    // unless the findings are only to be listed.
    std::vector<std::string> inputs;
    std::string host, json, junit, driveScenario;
    bool list = false;
    bool help = false;
    std::string folder;
    // Null when --host was not given; the host list handed to ReadTrain is then empty.
    const train::TrainHost* trainHost = nullptr;
};

constexpr char kCommand[] = "atshost check-train";

// For failures that are not about how the command line was written, such as an unreadable folder
// or a failed write: unlike CommandLine::Refuse, it adds no line pointing to the options.
int Unusable(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kCommand, message.c_str());
    return kExitUnusable;
}

// Fills c from args, the words after "check-train"; with --help, prints the help text.
// kExitSuccess, or the status to exit with after saying what is wrong.
int ParseCommandLine(const std::vector<std::string>& args, Command& c) {
    // The parser keeps pointers to the fields of c and writes through them in Parse, so c has to
    // stay in place until parsing is done.
    CommandLine line(kCommand, kUsage, kFooter);
    line.Words(c.inputs);
    line.Value("--host", c.host, "NAME",
               "read the folder as one simulator does: openbve (its rules are its published "
               "code), bve4, bve5 or bve6 (rules assumed from openBVE's or the published formats, "
               "and findings from them marked unverified). Without it: openBVE for train.dat and "
               "ats.cfg, BVE 5 and BVE 6 for vehicle files.",
               std::string("a name: ") + train::TrainHostNames());
    line.Value("--json", c.json, "FILE",
               "every finding, the plug-ins, the vehicle spec and the whole wiring as JSON",
               "a file name");
    line.Value("--junit", c.junit, "FILE", "JUnit XML: a testcase per finding id", "a file name");
    line.Value("--drive-scenario", c.driveScenario, "FILE",
               "the discovery drive of the first DLL as a scenario, which atshost run FILE "
               "--plugin DLL plays (also where this program loads no DLL)",
               "a file name");
    line.Flag("--list", c.list, "the findings this command knows, with their ids and levels");
    // Parse has already said what is wrong, so only the status is left to return.
    if (!line.Parse(args)) return kExitUnusable;
    // Tested before the folder is asked for, so that --help works alone; Parse returns true for it
    // even beside a mistake.
    if (line.help()) {
        std::fputs(line.Help().c_str(), stdout);
        c.help = true;
        return kExitSuccess;
    }
    // An empty name can only mean that the option was absent, since Parse refuses --host without a
    // value.
    if (!c.host.empty()) {
        c.trainHost = train::FindTrainHost(c.host);
        if (c.trainHost == nullptr) {
            std::vector<std::string_view> names;
            for (int i = 0; i < train::kTrainHostCount; ++i)
                names.push_back(train::kTrainHosts[i].name);
            const std::string near = DidYouMean(c.host, names);
            return line.Refuse(
                "unknown host " + c.host + ": " +
                (near.empty() ? "expected " + std::string(train::TrainHostNames()) : near));
        }
    }
    // Listing needs no folder, but an unknown --host has already been refused by here.
    if (c.list) return kExitSuccess;
    if (c.inputs.empty()) return line.Refuse("which train folder?");
    // A path with a space left unquoted ends up here: My Train arrives as two words and the
    // message says "got 2".
    if (c.inputs.size() > 1) {
        return line.Refuse("one train folder at a time; got " + std::to_string(c.inputs.size()));
    }
    c.folder = c.inputs[0];
    return kExitSuccess;
}

// The drive of the first plug-in that has one; empty when none has.
std::string DriveToWrite(const CheckRun& run) {
    for (const checktrain::PluginLine& p : run.plugins) {
        if (!p.drive.scenario.empty()) return p.drive.scenario;
    }
    return {};
}

bool WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as they are in text on Windows too. The flush is part of the
    // test because fwrite may only have filled a buffer, and a full disk would show up later. An
    // empty text succeeds and leaves an empty file.
    const OpenedFile out(OpenStream(path, "wb"));
    return out && std::fwrite(text.data(), 1, text.size(), out.get()) == text.size() &&
           std::fflush(out.get()) == 0;
}

}  // namespace

// ---- The whole command ----

int CheckTrain(int argc, char** argv, checktrain::PluginSide& plugins) {
    // From the start, so that an interrupted drive ends with its scratch files removed.
    CatchInterrupts();
    Command c;
    // Skips the program's name and "check-train", so argc must be at least 2; with exactly 2 the
    // list is empty and the missing folder is refused.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (const int status = ParseCommandLine(args, c); status != kExitSuccess || c.help) {
        return status;
    }
    if (c.list) {
        std::fputs(checktrain::ListFindings().c_str(), stdout);
        return kExitSuccess;
    }
    std::vector<const train::TrainHost*> hosts;
    if (c.trainHost != nullptr) hosts.push_back(c.trainHost);

    // The train is read before any output is made, so that no output can be a file it reads.
    train::Train t;
    std::string error;
    if (!train::ReadTrain(c.folder, hosts, t, error)) return Unusable(error);
    OutputSet outputs;
    // The files read are registered before the first Add, which is where an output's path is taken
    // on. References that were not found have no file to protect.
    for (const std::string& read : t.filesRead) outputs.Protect(read);
    for (const train::FileReference& r : t.references) {
        if (train::Found(r.resolved)) outputs.Protect(r.resolved.path);
    }
    // Each stays empty unless its output was asked for, which is what the writing steps below
    // test.
    std::string jsonPartial, junitPartial, drivePartial;
    if (!c.json.empty() && !outputs.Add("JSON report", c.json, jsonPartial, error)) {
        return Unusable(error);
    }
    if (!c.junit.empty() && !outputs.Add("JUnit report", c.junit, junitPartial, error)) {
        return Unusable(error);
    }
    if (!c.driveScenario.empty() &&
        !outputs.Add("drive scenario", c.driveScenario, drivePartial, error)) {
        return Unusable(error);
    }
    CheckRun run(t);
    checktrain::CheckAll(run);
    checktrain::CheckPluginCode(run, plugins);
    // Asked once the drives are over and before anything is printed, so that a drive cut short is
    // not reported as a complete result.
    if (Interrupted()) {
        outputs.Discard();
        std::fprintf(stderr, "atshost check-train: interrupted; no output was written\n");
        return kExitInterrupted;
    }
    const checktrain::ReportHeader header{kCheckerVersion, c.folder};
    checktrain::PrintReport(stdout, header, run);
    // Warnings and notes leave the status at success: 12 warnings and no error give 0, one error
    // gives 1. It is worked out before the JSON report, which is given it.
    const int status = run.findings.Count(Severity::kError) > 0 ? kExitFailed : kExitSuccess;

    if (!jsonPartial.empty() && !checktrain::WriteJson(jsonPartial, header, run, status)) {
        return Unusable(c.json + ": cannot write the JSON report");
    }
    if (!junitPartial.empty() && !checktrain::WriteJunit(junitPartial, header, run)) {
        return Unusable(c.junit + ": cannot write the JUnit report");
    }
    const std::string drive = DriveToWrite(run);
    if (!drivePartial.empty() && !WriteText(drivePartial, drive)) {
        return Unusable(c.driveScenario + ": cannot write the drive scenario");
    }
    // Comes after every file has been written in full, so a failed write above returns before any
    // output is committed. The lines naming the outputs follow it, and so name only committed
    // files.
    if (!outputs.Commit(error)) return Unusable(error);
    if (!c.driveScenario.empty()) {
        std::printf("drive scenario: %s%s\n", c.driveScenario.c_str(),
                    drive.empty() ? " (empty: no DLL the train names can be driven)" : "");
    }
    if (!c.json.empty()) std::printf("JSON report: %s\n", c.json.c_str());
    if (!c.junit.empty()) std::printf("JUnit report: %s\n", c.junit.c_str());
    return status;
}

}  // namespace atshost
