// atshost validate, both halves: the supervisor, which reads the command line, checks the file,
// has the checks that call the plug-in run in child processes (Supervise.h), and writes the
// report; and the child, which loads the plug-in and runs the checks it is given in the
// registry's order.
//
// Sections: the outputs and the plug-in's file; RunChildJob (the child); what the plug-in wrote
// and printed; ValidateChild and Validate (the two entry points).
#include "host/commands/validate/Validate.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <set>

#include "host/cli/CommandLine.h"
#include "host/commands/validate/Context.h"
#include "host/commands/validate/Options.h"
#include "host/commands/validate/Registry.h"
#include "host/commands/validate/Report.h"
#include "host/commands/validate/Supervise.h"
#include "host/platform/AtomicFile.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Paths.h"
#include "host/platform/WideText.h"
#include "host/win32/ChildSide.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/Machine.h"
#include "host/win32/PeFile.h"
#include "host/win32/StaleTemporaries.h"
#include "host/win32/Supervisor.h"
#include "host/win32/WorkFolder.h"

namespace atshost {

namespace {

using namespace validate;

// The version of the validator's registry and report formats.
constexpr char kValidatorVersion[] = "atshost validate 2.1";

// A mistake on the command line found after it was read.
int Usage(const std::string& message) { return RefuseCommandLine(kValidateCommand, message); }

// What cannot be done, which no option changes.
int Unusable(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kValidateCommand, message.c_str());
    return kExitUnusable;
}

// Whether two paths name the same existing file, however they are written.
bool SameFile(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE f = CreateFileW(Wide(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(f, &info) != 0;
        CloseHandle(f);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!identity(a, x) || !identity(b, y)) return false;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

// Why path cannot be an output: it exists and is not a regular file (a folder, a device); "" when
// it can.
std::string NoOutput(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return path + " is a folder";
    }
    const HANDLE f =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "";
    const DWORD type = GetFileType(f);
    CloseHandle(f);
    return type == FILE_TYPE_DISK ? "" : path + " is a device or a pipe, not a regular file";
}

// A copy of the plug-in under a name of no DLL of Wine's own, in a folder of its own.
bool LoadableCopy(const std::string& full, std::string& folder, std::string& copy) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(std::size(temp), temp);
    if (n == 0 || n >= std::size(temp)) return false;
    folder =
        Utf8(std::wstring(temp, n)) + "atshost-validate-" + std::to_string(GetCurrentProcessId());
    copy = folder + "\\atshost-plugin-under-test.dll";
    if (!CreateDirectoryW(Wide(folder).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        folder.clear();
        return false;
    }
    if (!CopyFileW(Wide(full).c_str(), Wide(copy).c_str(), FALSE)) {
        RemoveDirectoryW(Wide(folder).c_str());
        folder.clear();
        copy.clear();
        return false;
    }
    return true;
}

// The child: runs its list of checks and sends each result.
struct ChildJob {
    Options options;
    PeFile pe;
};

void RunChildJob(void* context) {
    ChildJob& job = *static_cast<ChildJob*>(context);
    const Options& o = job.options;
    bool startsThreads = false;
    for (const std::string& f : job.pe.importedFunctions) {
        startsThreads = startsThreads || f.find("CreateThread") != std::string::npos ||
                        f.find("beginthread") != std::string::npos;
    }
    if (!o.loadFrom.empty()) {
        const std::string folder = o.path.substr(0, o.path.find_last_of("\\/") + 1);
        SetDllDirectoryW(Wide(folder.empty() ? "." : folder).c_str());
    }
    Harness harness(o.loadFrom.empty() ? o.path : o.loadFrom, startsThreads);
    harness.PlanArrays(
        {o.arraySize != 0 ? o.arraySize : ats::kHostArraySize, GuardedArray::Against::kEnd, false});
    KnownFaults known;
    for (const std::string& text : o.known) {
        FaultKey key;
        std::string owner;
        if (DecodeKnownFault(text, key, owner)) known.emplace(key, owner);
    }
    std::map<std::string, std::string> unmet = o.unmet;
    bool loaded = false;
    for (const std::string& id : o.run) {
        const CheckRow* row = FindCheck(id);
        if (row == nullptr) continue;
        Result result;
        result.id = id;
        // Threads of the plug-in's still running after a check: the next check's fresh load
        // could not end them safely, so the rest go on in a fresh process.
        bool restart = false;
        const std::string need = UnmetNeed(*row, unmet, job.pe);
        if (!need.empty()) {
            result.status = Status::kSkip;
            result.summary = need;
        } else {
            ChildSide::SetLabel(id);
            ChildSide::Send(EncodeBegin(id));
            Context c(o, job.pe, &harness, known, result);
            try {
                std::string error;
                if (id != "load" && !loaded && !harness.Load(error)) {
                    result.status = Status::kFail;
                    result.summary = "the plug-in could not be loaded again: " + error;
                } else {
                    row->run(c);
                }
            } catch (const StrandedThreads& stranded) {
                c.StoppedByThreads(stranded.ids);
                restart = true;
            }
            loaded = true;
            harness.TellSlowCalls();
            restart = restart || !harness.RunningThreads().empty();
        }
        if (result.status == Status::kFail || result.status == Status::kSkip) {
            unmet[id] = WhyNotPassed(result);
        }
        ChildSide::Send(EncodeResult(result));
        if (restart && id != o.run.back()) return ChildSide::Send(kRestartMessage);
    }
}

// What the plug-in wrote where it can reach and what it printed, as the report shows it.
bool OurOwnFile(const std::string& name) {
    return name.find(".partial-") != std::string::npos ||
           name.find(".scratch-") != std::string::npos;
}

void SeeFilesWritten(const FolderPicture& before, const FolderPicture& work, const Options& o,
                     Observations& seen) {
    const FolderPicture after = Picture(before.folder);
    const std::set<std::string> outputs = [&] {
        std::set<std::string> names;
        for (const std::string* p : {&o.jsonPath, &o.junitPath, &o.reproPath}) {
            if (!p->empty()) names.insert(p->substr(p->find_last_of("\\/") + 1));
        }
        return names;
    }();
    auto ours = [&](const std::string& name) {
        return OurOwnFile(name) || outputs.count(name) != 0;
    };
    for (const std::string& line : Differences(before, after, ours)) {
        AddSeen(seen, "files-written", {line + " beside the plug-in", {{"folder", before.folder}}});
    }
    for (const std::string& line : Differences(FolderPicture{}, work)) {
        AddSeen(seen, "files-written",
                {line + " in the folder it was run in (the simulator's own folder, in a "
                        "simulator)",
                 {{"folder", "working folder"}}});
    }
}

bool WriteReports(const Options& o, const Report& report) {
    bool ok = true;
    std::string error;
    for (const auto& [path, write] :
         {std::pair{o.jsonPath, &Report::WriteJson}, std::pair{o.junitPath, &Report::WriteJunit}}) {
        if (path.empty()) continue;
        if (!(report.*write)(path, error)) {
            std::fprintf(stderr, "atshost validate: %s\n", error.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int ValidateChild(const std::vector<std::string>& args) {
    static ChildJob job;
    if (!ParseOptions(args, true, job.options) || !ChildSide::Attach(job.options.texts.handles)) {
        return kExitUnusable;
    }
    std::string error;
    job.options.path = ChildSide::InFull(job.options.path);
    ReadPeFile(job.options.path, job.pe, error);
    ChildSide::EnterWorkFolder();
    ChildSide::RunJob(RunChildJob, &job);
}

int Validate(int argc, char** argv) {
    Options o;
    if (!ParseOptions(std::vector<std::string>(argv + 2, argv + argc), false, o)) {
        return kExitUnusable;
    }
    if (o.help) return kExitSuccess;
    if (o.list) {
        std::fputs(ListChecks().c_str(), stdout);
        return kExitSuccess;
    }
    std::string error;
    std::vector<const CheckRow*> plan;
    if (!PlanChecks(o, plan, error)) return Usage(error);
    // A plug-in of the other machine is the other program's to check; a file that is not there
    // is one error, before any check or output.
    if (!PluginMachineFits(o.path, argc, argv, error)) return Unusable(error);
    if (const std::string why = NotARegularFile(o.path); !why.empty()) {
        return Unusable(o.path + ": " + why + ", not a DLL file");
    }
    if (GetFileAttributesW(Wide(o.path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return Unusable(o.path + ": cannot read the plug-in: " + WindowsErrorText(GetLastError()));
    }
    // An output that cannot be written, or would replace the plug-in or another output, is
    // found before the checks run.
    const std::vector<const std::string*> outputs = {&o.jsonPath, &o.junitPath, &o.reproPath};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = *outputs[i];
        if (path.empty()) continue;
        if (SameFile(path, o.path)) return Unusable(path + " is the plug-in itself");
        for (std::size_t k = 0; k < i; ++k) {
            if (!outputs[k]->empty() && (*outputs[k] == path || SameFile(*outputs[k], path))) {
                return Unusable(path + " is given for two outputs");
            }
        }
        if (const std::string why = NoOutput(path); !why.empty()) {
            return Unusable(why + ": an output must be a regular file or not exist yet");
        }
        std::fputs(SayRemoved(path, RemoveStaleTemporaries(path)).c_str(), stderr);
        AtomicFile probe(path);
        if (!probe.ok()) return Unusable(probe.error());
    }

    PeFile pe;
    std::string peError;
    const bool readable = ReadPeFile(o.path, pe, peError);
    const std::string full = FullPath(o.path);
    Report report({kValidatorVersion, full, readable ? MachineName(pe.machine) : "", o.seed});
    std::printf("Validating %s\n", full.c_str());
    // Under Wine a plug-in named like one of Wine's own DLLs is read and loaded from a copy of
    // another name, beside which nothing else lies: its own folder is searched for the DLLs it
    // needs as well, after the system's.
    std::string copyFolder;
    if (readable && WineReplacesDllNamed(o.path) && LoadableCopy(full, copyFolder, o.loadFrom)) {
        std::printf("(Wine loads its own %s for any file of that name: checking a copy, %s)\n",
                    full.substr(full.find_last_of("\\/") + 1).c_str(), o.loadFrom.c_str());
    }

    std::map<std::string, std::string> unmet;
    for (const std::string& id : o.skip) unmet[id] = "was left out with --skip";
    KnownFaults known;
    for (const CheckRow* row : plan) {
        if (row->runs != Runs::kOnFile) continue;
        Result result;
        result.id = row->id;
        const std::string need = UnmetNeed(*row, unmet, pe);
        if (!readable) {
            result.status = row == plan.front() ? Status::kFail : Status::kSkip;
            result.summary = row == plan.front() ? peError : "needs a readable PE file";
        } else if (!need.empty()) {
            result.status = Status::kSkip;
            result.summary = need;
        } else {
            Context c(o, pe, nullptr, known, result);
            row->run(c);
        }
        if (result.status == Status::kFail || result.status == Status::kSkip) {
            unmet[row->id] = WhyNotPassed(result);
        }
        report.Add(result);
    }
    // Until the verdict is complete, the report files say that the validator did not finish: a
    // validator that is ended, or a plug-in that ends it, leaves no report that reads as a pass.
    if (!WriteReports(o, report)) return kExitUnusable;
    Supervised supervised;
    if (readable) {
        const WorkFolder work;
        const FolderPicture beside = Picture(FolderOf(o.loadFrom.empty() ? full : o.loadFrom));
        Supervise(o, plan, report, unmet, work.path(), supervised);
        SeeFilesWritten(beside, work.ok() ? Picture(work.path()) : FolderPicture{}, o,
                        supervised.seen);
    }
    for (const CheckRow* row : plan) {
        if (row->runs == Runs::kOnFile || report.Has(row->id)) continue;
        Result result;
        result.id = row->id;
        const std::string need = UnmetNeed(*row, unmet, pe);
        if (!readable) {
            result.status = Status::kSkip;
            result.summary = "needs a readable PE file";
        } else if (!need.empty()) {
            result.status = Status::kSkip;
            result.summary = need;
        } else {
            Context c(o, pe, nullptr, known, result);
            c.seen = &supervised.seen;
            row->run(c);
        }
        report.Add(result);
    }

    if (!copyFolder.empty()) {
        DeleteFileW(Wide(o.loadFrom).c_str());
        RemoveDirectoryW(Wide(copyFolder).c_str());
    }
    std::printf("%s\n", report.Summary().c_str());
    std::fputs(ShownApart(supervised.output, supervised.outputLeftOut).c_str(), stdout);
    report.SetPluginOutput(supervised.output, supervised.outputLeftOut);
    // A plug-in that could not be loaded here at all was not checked: that is no success.
    const Result* load = report.Find("load");
    const bool unloadable = load != nullptr && load->status == Status::kSkip &&
                            load->summary.rfind("could not run", 0) == 0;
    int status = !readable || unloadable
                     ? kExitUnusable
                     : (report.Count(Status::kFail) > 0 ? kExitFailed : kExitSuccess);
    if (!o.reproPath.empty()) {
        if (supervised.repro.empty()) {
            std::printf("repro: nothing to write, no robustness run faulted\n");
        } else {
            AtomicFile out(o.reproPath);
            if (out.ok()) std::fputs(supervised.repro.c_str(), out.get());
            if (out.Commit()) {
                std::printf("repro: %s (atshost run %s --plugin %s)\n", o.reproPath.c_str(),
                            o.reproPath.c_str(), o.path.c_str());
            } else {
                std::fprintf(stderr, "atshost validate: %s\n", out.error().c_str());
                status = kExitUnusable;
            }
        }
    }
    report.SetFinished();
    if (!WriteReports(o, report)) status = kExitUnusable;
    return status;
}

}  // namespace atshost
