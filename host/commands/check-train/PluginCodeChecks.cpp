// What needs the plug-ins loaded: each usable DLL through the validator's file and export checks,
// then the discovery drive, each in a supervised child of the program's own; what they found as
// findings, and why each family of rows was not checked where none could be.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "host/commands/check-train/Checks.h"
#include "host/commands/check-train/DiscoveryDrive.h"
#include "host/hosts/HostProfile.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/Interrupts.h"

namespace atshost::checktrain {

namespace {

// Where the drive's scratch files go: the system's folder for them, never the train's.
std::string ScratchBase() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    const std::u8string text = (ec ? std::filesystem::path(".") : folder).u8string();
    return std::string(text.begin(), text.end()) + "/atshost-check-train";
}

// The DLL as the report's commands name it: the train's folder as given, and the DLL in it.
std::string CommandPath(const CheckRun& run, const PluginLine& p) {
    const std::string& folder = run.train.folder;
    if (p.path.empty() || p.path.front() == '/' || (p.path.size() > 1 && p.path[1] == ':')) {
        return p.path.empty() ? p.dll : p.path;
    }
    return folder + (folder.ends_with('/') || folder.ends_with('\\') ? "" : "/") + p.path;
}

std::string Where(const PluginLine& p) { return p.key == "ats.cfg" ? "ats.cfg" : p.key; }

void ValidationFindings(CheckRun& run, const PluginLine& p) {
    for (const ValidatorLine& l : p.validation) {
        const bool failed = l.status == "FAIL";
        if (!failed && l.status != "WARN") continue;
        Finding& f = run.findings.Add(
            failed ? "plugin-validation" : "plugin-validation-warning", p.file, p.line,
            Where(p) + " names " + Quoted(p.written) + ", which " +
                (failed ? "fails" : "gets a warning from") + " the validator's " + l.id +
                " check: " + l.summary,
            "See the validator's full report (" + p.validateCommand + ") and fix the DLL.");
        f.fields = {{"check", l.id}, {"status", l.status}};
    }
}

// Why the drive of p cannot help: the validator found that it cannot be loaded or called.
std::string DriveBlocked(const PluginLine& p) {
    for (const ValidatorLine& l : p.validation) {
        if (l.family == "exports" && l.status == "FAIL") {
            return "the validator's " + l.id + " check failed, so the plug-in cannot be driven";
        }
    }
    return {};
}

// The vehicle spec the drive passes, and where it comes from.
train::VehicleSpec DriveSpec(const CheckRun& run, const PluginLine& p, std::string& from) {
    for (const train::Bve4Train& b : run.train.bve4) {
        if (b.host != p.host) continue;
        if (!b.trainDatShown.empty() && b.trainDat.header != train::TrainDatHeader::kUnsupported) {
            from = b.trainDatShown;
            return b.spec.spec;
        }
    }
    const train::VehicleSpec& s = kDriveDefaultSpec;
    from = "the drive's own (BrakeNotches " + std::to_string(s.brakeNotches) + ", PowerNotches " +
           std::to_string(s.powerNotches) + ", AtsNotch " + std::to_string(s.atsNotch) +
           ", B67Notch " + std::to_string(s.b67Notch) + ", Cars " + std::to_string(s.cars) +
           (p.host->format == train::TrainFormat::kBve5
                ? "), as a BVE 5/6 train's parameters are not read"
                : "), as there is no train.dat the host reads");
    return s;
}

// The drive of p as scenario text, as its host calls a plug-in with the train's vehicle spec.
void MakeDrive(const CheckRun& run, PluginLine& p) {
    DriveRecord& d = p.drive;
    const train::VehicleSpec spec = DriveSpec(run, p, d.specFrom);
    // BVE 5 and 6 have no profile of their own: they are played as BVE 4, atshost's default.
    const HostProfile* profile = FindHostProfile(p.host->name);
    d.profile = profile != nullptr ? std::string(profile->name) : std::string("bve4");
    d.scenario = DiscoveryDriveText(spec, profile ? profile->name : "");
}

void Drive(CheckRun& run, PluginLine& p, PluginSide& side) {
    DriveRecord& d = p.drive;
    Scenario drive;
    std::vector<std::string> errors;
    if (!ParseScenario(d.scenario, kDriveName, drive, errors)) {
        d.failure = "the drive could not be made: " + errors.front();
        return;
    }
    ScratchFile slots(ScratchBase(), "slots");
    if (!slots.ok()) {
        d.failure = slots.error();
        return;
    }
    RunOptions options;
    // Marked, a slot written with the value it already held is told from one never written.
    options.markUnwritten = true;
    OutputFiles files;
    files.slotUse = slots.path();
    RunReport report;
    const auto started = std::chrono::steady_clock::now();
    side.Drive(p.dll, drive, options, files, report);
    d.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    d.frames = report.frames;
    d.simulatedMs = report.simulatedMs;
    if (report.interrupted) {
        d.failure = "interrupted";
    } else if (!report.fault.empty()) {
        d.failure = report.fault;
        d.faulted = true;
        Finding& f = run.findings.Add(
            "drive-fault", p.file, p.line,
            Where(p) + " names " + Quoted(p.written) + ", which faulted during the drive (" +
                report.fault + "): it would take the simulator down there",
            "Replay the drive to find the fault (--drive-scenario FILE writes it as a scenario "
            "for atshost run FILE --plugin DLL), and fix the DLL.");
        f.fields = {{"fault", report.fault}};
    } else if (!report.error.empty() || !report.completed) {
        d.failure = report.error.empty() ? "the drive did not reach its end" : report.error;
    } else if (std::string error; !ReadSlotUse(slots.path(), d.slots, error)) {
        d.failure = error;
    } else {
        d.ran = true;
        d.hostFailures = report.failures;
        d.hostFailureCount = report.failed;
    }
}

}  // namespace

void CheckPluginCode(CheckRun& run, PluginSide& side) {
    int usable = 0, validated = 0, started = 0, driven = 0;
    std::string notValidated, notDriven, notStarted;
    for (PluginLine& p : run.plugins) {
        if (!p.usable || Interrupted()) continue;
        ++usable;
        MakeDrive(run, p);
        p.validateCommand = side.ValidateCommand(CommandPath(run, p), p.peMachine);
        p.notLoaded = side.NotLoadedHere(p.dll, p.peMachine);
        if (!p.notLoaded.empty()) {
            notValidated = notDriven = notStarted = p.notLoaded;
            continue;
        }
        p.validated = side.Validate(p.dll, p.validation, p.validationError);
        // A report of checks that were all skipped checked nothing.
        if (p.validated && std::all_of(p.validation.begin(), p.validation.end(),
                                       [](const ValidatorLine& l) { return l.status == "SKIP"; })) {
            p.validated = false;
            p.validationError = p.validation.empty()
                                    ? "its report lists no check"
                                    : "its checks could not run: " + p.validation.front().summary;
        }
        if (!p.validated) {
            notValidated = "the validator did not run: " + p.validationError;
        } else {
            ++validated;
            ValidationFindings(run, p);
        }
        if (const std::string blocked = DriveBlocked(p); !blocked.empty()) {
            p.drive.failure = notDriven = notStarted = blocked;
            continue;
        }
        Drive(run, p, side);
        // A drive the plug-in faulted in has checked for faults; one that could not be played
        // has checked nothing.
        if (p.drive.ran || p.drive.faulted) {
            ++started;
        } else {
            notStarted = "the drive could not be played: " + p.drive.failure;
        }
        if (!p.drive.ran) {
            notDriven = "the drive did not reach its end: " + p.drive.failure;
            continue;
        }
        ++driven;
        CheckDrive(run, p);
    }
    if (usable == 0) {
        notValidated = notDriven = notStarted = "no DLL the train names can be loaded";
    }
    run.findings.Unmet(Needs::kSupervisedChild, validated > 0 ? std::string() : notValidated);
    run.findings.Unmet(Needs::kDriveStarted, started > 0 ? std::string() : notStarted);
    run.findings.Unmet(Needs::kDiscoveryDrive, driven > 0 ? std::string() : notDriven);
}

}  // namespace atshost::checktrain
