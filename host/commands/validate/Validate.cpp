// atshost validate, both halves: the supervisor, which reads the command line, checks the file,
// runs the checks that call the plug-in in a child process and restarts the child for what is
// left whenever the plug-in takes it down; and the child, which loads the plug-in and runs the
// checks it is given in the registry's order.
//
// Sections: UnmetNeed and SameEnding (what the results so far mean for the next check);
// RunChildJob (the child); Supervise (the children, one after another); ValidateChild and
// Validate (the two entry points: the file checks, the report and its files).
#include "host/commands/validate/Validate.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <set>

#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/win32/ChildSide.h"
#include "host/win32/LoadedPlugin.h"
#include "host/win32/PeFile.h"
#include "host/win32/Supervisor.h"
#include "host/platform/WideText.h"
#include "host/commands/validate/Context.h"
#include "host/commands/validate/Options.h"
#include "host/commands/validate/Registry.h"
#include "host/commands/validate/Report.h"

namespace atshost {

namespace {

using namespace validate;

// The version of the validator's registry and report formats.
constexpr char kValidatorVersion[] = "atshost validate 2.0";
constexpr char kJob[] = "validate";
// The child's message that it ran what it could and the rest needs a fresh child.
constexpr char kRestartMessage[] = "restart";

int Usage(const std::string& message) {
    std::fprintf(stderr, "atshost validate: %s\n(atshost validate --help lists the options)\n",
                 message.c_str());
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

std::string FullPath(const std::string& path) {
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameW(Wide(path).c_str(), std::size(full), full, nullptr);
    return n > 0 && n < std::size(full) ? Utf8(std::wstring(full, n)) : path;
}

// Why a check cannot run, from the results so far: "needs exports, which failed", or the
// machine it does not apply to.
std::string UnmetNeed(const CheckRow& row, const std::map<std::string, std::string>& unmet,
                      const PeFile& pe) {
    const unsigned machine = MachineOf(pe.machine);
    if (machine != 0 && (row.machines & machine) == 0) {
        return std::string("does not apply to a ") + MachineName(pe.machine) +
               " plug-in: the check is for " + (row.machines == kX86 ? "32-bit x86" : "x86-64") +
               " plug-ins only";
    }
    for (const char* need : row.needs) {
        if (need == nullptr) continue;
        const auto found = unmet.find(need);
        if (found != unmet.end()) return "needs " + std::string(need) + ", which " + found->second;
    }
    return "";
}

std::string WhyNotPassed(const Result& r) {
    return r.status == Status::kFail ? "failed" : "was skipped";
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

// What makes two children's endings the same fault: how it ended and the export it ended in, or,
// for a fault on a thread of the plug-in's, where it faulted whatever the call was.
std::string SameEnding(const ChildEnd& end) {
    std::string what = end.what;
    const std::size_t thread = what.find(" on another thread");
    if (thread != std::string::npos) {
        what.resize(thread);
    } else {
        for (const char* cut : {" during ", ", after ", " after ", " between "}) {
            what = what.substr(0, what.find(cut));
        }
        what += "|" + end.call.substr(0, end.call.find('('));
    }
    std::erase_if(what, [](char c) { return c >= '0' && c <= '9'; });
    return what;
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
            restart = restart || !harness.RunningThreads().empty();
        }
        if (result.status == Status::kFail || result.status == Status::kSkip) {
            unmet[id] = WhyNotPassed(result);
        }
        ChildSide::Send(EncodeResult(result));
        if (restart && id != o.run.back()) return ChildSide::Send(kRestartMessage);
    }
}

// Runs the checks that call the plug-in in child processes, a fresh one after each that the
// plug-in took down, until every check has a result.
void Supervise(const Options& o, const std::vector<const CheckRow*>& plan, Report& report,
               std::map<std::string, std::string>& unmet, std::string& repro) {
    std::vector<std::string> remaining;
    for (const CheckRow* row : plan) {
        if (row->runsPluginCode && !report.Has(row->id)) remaining.push_back(row->id);
    }
    Supervisor supervisor(o.timeoutMs);
    // How earlier children ended, with the check each ended in: the same ending in a later check
    // is the same fault, which the first check reports.
    std::map<std::string, std::string> fatal;
    std::vector<std::string> known;  // the faults children met, for the next child
    while (!remaining.empty()) {
        std::vector<std::string> args = OptionArguments(o);
        std::string list;
        for (const std::string& id : remaining) list += (list.empty() ? "" : ",") + id;
        args.push_back("--run");
        args.push_back(list);
        for (const auto& [id, why] : unmet) {
            args.push_back("--unmet");
            args.push_back(id + ":" + why);
        }
        for (const std::string& fault : known) {
            args.push_back("--known");
            args.push_back(fault);
        }
        std::string error, message, running;
        if (!supervisor.Start(kJob, args, error)) {
            for (const std::string& id : remaining) {
                report.Add({id, Status::kSkip, "could not run: " + error, {}, 0});
            }
            return;
        }
        ChildEnd end;
        bool restart = false;
        while (supervisor.Next(message, end)) {
            std::string id;
            Result result;
            const std::string kind = Decode(message, id, result);
            if (message == kRestartMessage) {
                restart = true;
            } else if (kind == "begin") {
                running = id;
            } else if (kind == "result") {
                std::erase(remaining, result.id);
                if (result.status == Status::kFail || result.status == Status::kSkip) {
                    unmet[result.id] = WhyNotPassed(result);
                }
                report.Add(result);
                running.clear();
            } else if (message.rfind("fault\x1F", 0) == 0) {
                known.push_back(message.substr(6));
            } else if (message.rfind("repro\x1F", 0) == 0) {
                repro = message.substr(6);
            }
        }
        if (end.kind == ChildEnd::kFinished && restart) continue;
        if (end.kind == ChildEnd::kFinished) break;
        // The plug-in took the child down: the check that was running fails with how.
        if (running.empty() && !remaining.empty()) running = remaining.front();
        if (running.empty()) break;
        const std::string same = SameEnding(end);
        if (const auto seen = fatal.find(same); seen != fatal.end()) {
            std::erase(remaining, running);
            unmet[running] = "was skipped";
            report.Add({running,
                        Status::kSkip,
                        "could not run: " + end.what + ", as " + seen->second + " reports",
                        {},
                        0});
            continue;
        }
        fatal.emplace(same, running);
        Result failed{
            running,
            Status::kFail,
            end.what +
                (end.inCall ? ", call " + std::to_string(end.labelCalls) + " of the check" : ""),
            {},
            0};
        Detail d;
        d.text = end.labelCalls == 0 ? std::string("before the check's first call")
                                     : (end.inCall ? "in call " : "after call ") +
                                           std::to_string(end.labelCalls) + " of the check";
        d.fields = {{"call", end.call}, {"calls", std::to_string(end.labelCalls)}};
        if (end.kind == ChildEnd::kExited)
            d.fields.emplace_back("exit code", ExitCodeName(end.exitCode));
        if (end.kind == ChildEnd::kHung)
            d.fields.emplace_back("timeout ms", std::to_string(end.limitMs));
        failed.details.push_back(d);
        std::erase(remaining, running);
        unmet[running] = "failed";
        report.Add(failed);
    }
}

}  // namespace

int ValidateChild(int argc, char** argv) {
    static ChildJob job;
    std::string error;
    if (!ParseOptions(argc, argv, 5, job.options, error)) return kExitUnusable;
    ReadPeFile(job.options.path, job.pe, error);
    ChildSide::RunJob(RunChildJob, &job);
}

int Validate(int argc, char** argv) {
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, 2, o, error)) return Usage(error);
    if (o.help) {
        std::fputs(ValidateUsage(), stdout);
        return kExitSuccess;
    }
    if (o.list) {
        std::fputs(ListChecks().c_str(), stdout);
        return kExitSuccess;
    }
    std::vector<const CheckRow*> plan;
    if (!PlanChecks(o, plan, error)) return Usage(error);
    // An output that cannot be written, or would replace the plug-in or another output, is
    // found before the checks run.
    const std::vector<const std::string*> outputs = {&o.jsonPath, &o.junitPath, &o.reproPath};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = *outputs[i];
        if (path.empty()) continue;
        if (SameFile(path, o.path)) return Usage(path + " is the plug-in itself");
        for (std::size_t k = 0; k < i; ++k) {
            if (!outputs[k]->empty() && (*outputs[k] == path || SameFile(*outputs[k], path))) {
                return Usage(path + " is given for two outputs");
            }
        }
        AtomicFile probe(path);
        if (!probe.ok()) return Usage(probe.error());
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
        if (row->runsPluginCode) continue;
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
    std::string repro;
    if (readable) {
        Supervise(o, plan, report, unmet, repro);
    } else {
        for (const CheckRow* row : plan) {
            if (row->runsPluginCode) {
                report.Add({row->id, Status::kSkip, "needs a readable PE file", {}, 0});
            }
        }
    }

    if (!copyFolder.empty()) {
        DeleteFileW(Wide(o.loadFrom).c_str());
        RemoveDirectoryW(Wide(copyFolder).c_str());
    }
    std::printf("%s\n", report.Summary().c_str());
    // A plug-in that could not be loaded here at all was not checked: that is no success.
    const Result* load = report.Find("load");
    const bool unloadable = load != nullptr && load->status == Status::kSkip &&
                            load->summary.rfind("could not run", 0) == 0;
    int status = !readable || unloadable
                     ? kExitUnusable
                     : (report.Count(Status::kFail) > 0 ? kExitFailed : kExitSuccess);
    if (!o.reproPath.empty()) {
        if (repro.empty()) {
            std::printf("repro: nothing to write, no robustness run faulted\n");
        } else {
            AtomicFile out(o.reproPath);
            if (out.ok()) std::fputs(repro.c_str(), out.get());
            if (out.Commit()) {
                std::printf("repro: %s (atshost run %s --plugin %s)\n", o.reproPath.c_str(),
                            o.reproPath.c_str(), o.path.c_str());
            } else {
                std::fprintf(stderr, "atshost validate: %s\n", out.error().c_str());
                status = kExitUnusable;
            }
        }
    }
    for (const auto& [path, write] :
         {std::pair{o.jsonPath, &Report::WriteJson}, std::pair{o.junitPath, &Report::WriteJunit}}) {
        if (path.empty()) continue;
        if (!(report.*write)(path, error)) {
            std::fprintf(stderr, "atshost validate: %s\n", error.c_str());
            status = kExitUnusable;
        }
    }
    return status;
}

}  // namespace atshost
