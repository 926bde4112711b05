/*
 * Holds the table of checks, chooses the rows to run and explains why a row cannot run. PlanChecks
 * turns the ids of --check and --skip into pointers to table rows, and UnmetNeed then judges one
 * row by the plug-in's machine and by the checks that did not pass. WhyNotPassed gives the word
 * that UnmetNeed puts at the end of its reason. The table's order is the order of the plan, so a
 * row must stand below every check it needs. The rows are constants that last as long as the
 * program, so pointers to them stay valid.
 */
#include "host/commands/validate/Registry.h"

#include <set>

#include "host/commands/validate/Checks.h"
#include "host/text/Nearest.h"
#include "host/win32/PeFile.h"

namespace atshost::validate {

namespace {

constexpr Runs kFile = Runs::kOnFile;    // runs on the file in the supervisor
constexpr Runs kCalls = Runs::kInChild;  // calls the plug-in, in the child
// Rows with this value judge what was gathered during other checks, so what they can find depends
// on which of those ran.
constexpr Runs kSeen = Runs::kOnWhatWasSeen;

// Each build checks the plug-ins of its own machine: atshost.exe 32-bit ones, x64/atshost.exe
// 64-bit ones.
#if defined(__x86_64__)
constexpr char kPeFileText[] = "the file is a 64-bit x86-64 DLL, as 64-bit simulators load";
// The Windows x64 convention has the called function preserve these registers, and a caller may
// keep values in them across the call. The 32-bit list is shorter, as no XMM register is preserved
// there.
constexpr char kCalleeSavedText[] =
    "every export keeps RBX, RBP, RDI, RSI, RSP, R12 to R15 and XMM6 to XMM15";
#else
// Only the wording differs between the builds; the ids in the table stay the same, so a script can
// use them with either.
constexpr char kPeFileText[] = "the file is a 32-bit x86 DLL, as the simulator loads";
// ESP is left out here: the stack bytes an export removes are the matter of stack-bytes, a check
// for 32-bit plug-ins only.
constexpr char kCalleeSavedText[] = "every export keeps EBX, ESI, EDI and EBP";
#endif

// clang-format off
constexpr CheckRow kRows[] = {
    {"pe-file", "file", kPeFileText,
     {}, kAnyMachine, kFile, CheckPeFile},
    {"imports", "file", "it imports only DLLs every player's Windows has",
     {"pe-file"}, kAnyMachine, kFile, CheckImports},
    {"version-resource", "file", "it carries a version resource that Windows shows",
     {"pe-file"}, kAnyMachine, kFile, CheckVersionResource},

    {"load", "exports", "it loads from its full path and its DllMain returns",
     {"pe-file"}, kAnyMachine, kCalls, CheckLoad},
    {"exports", "exports", "all sixteen exports are there under their plain names",
     {"load"}, kAnyMachine, kCalls, CheckExports},
    {"interface-version", "exports", "GetPluginVersion returns the interface version 0x20000",
     {"exports"}, kAnyMachine, kCalls, CheckInterfaceVersion},
    {"calls-return", "exports", "every export returns without a fault when called as at a start",
     {"exports"}, kAnyMachine, kCalls, CheckCallsReturn},

    {"stack-bytes", "convention", "every export removes exactly its argument bytes (__stdcall)",
     {"calls-return"}, kX86, kCalls, CheckStackBytes},
    {"callee-saved", "convention", kCalleeSavedText,
     {"calls-return"}, kAnyMachine, kCalls, CheckCalleeSaved},
    {"machine-state", "convention",
     "every export leaves the direction flag clear, the x87 stack empty, x87 control and MXCSR as found",
     {"calls-return"}, kAnyMachine, kCalls, CheckMachineState},
    {"elapse-result", "convention", "Elapse returns the address of its result record",
     {"calls-return"}, kAnyMachine, kCalls, CheckElapseResult},
    {"call-memory", "convention",
     "no export writes past its arguments or Elapse's result record",
     {"calls-return"}, kAnyMachine, kCalls, CheckCallMemory},

    {"calling-order", "lifecycle",
     "Load, SetVehicleSpec, Initialize, frames with events, a restart and Dispose",
     {"calls-return"}, kAnyMachine, kCalls, CheckCallingOrder},
    {"elapse-before-initialize", "lifecycle", "a frame straight after loading returns",
     {"calls-return"}, kAnyMachine, kCalls, CheckElapseBeforeInitialize},
    {"repeated-load-dispose", "lifecycle", "three rounds of Load and Dispose in one load of the DLL",
     {"calls-return"}, kAnyMachine, kCalls, CheckRepeatedLoadDispose},
    {"unload-reload", "lifecycle", "the DLL unloaded and loaded again three times",
     {"calls-return"}, kAnyMachine, kCalls, CheckUnloadReload},
    {"reload-without-dispose", "lifecycle",
     "the DLL unloaded without Dispose and used again, as several hosts do",
     {"calls-return"}, kAnyMachine, kCalls, CheckReloadWithoutDispose},
    {"determinism", "lifecycle", "the same calls after two fresh loads give the same outputs",
     {"calling-order"}, kAnyMachine, kCalls, CheckDeterminism},
    {"uninitialised-reads", "lifecycle",
     "the same calls with the stack and registers filled two ways give the same outputs",
     {"determinism"}, kAnyMachine, kCalls, CheckUninitialisedReads},

    {"array-bounds", "outputs",
     "no access before or past the host's panel and sound arrays",
     {"exports"}, kAnyMachine, kCalls, CheckArrayBounds},
    {"sound-commands", "outputs", "every sound value written is -10000 to 0, 1 or 2",
     {"calls-return"}, kAnyMachine, kCalls, CheckSoundCommands},
    {"handle-range", "outputs", "every handle Elapse returns is within the vehicle's range",
     {"calls-return"}, kAnyMachine, kCalls, CheckHandleRange},
    {"declared-panel-slots", "outputs", "every frame writes exactly the --panel-slots given",
     {"calls-return"}, kAnyMachine, kCalls, CheckDeclaredPanelSlots},
    {"declared-sound-slots", "outputs", "every frame writes exactly the --sound-slots given",
     {"calls-return"}, kAnyMachine, kCalls, CheckDeclaredSoundSlots},

    {"robustness", "robustness", "seeded random calls with extreme arguments do not fault",
     {"calls-return"}, kAnyMachine, kCalls, CheckRobustness},

    {"host-values", "host", "every key code 0 to 38 and horn 0 to 3 that real hosts send",
     {"calls-return"}, kAnyMachine, kCalls, CheckHostValues},
    {"floating-point-traps", "host",
     "NaN, infinite and denormal speeds with the FPU's invalid, overflow and divide traps on "
     "(a warning: no known host unmasks them)",
     {"calls-return"}, kAnyMachine, kCalls, CheckFloatingPointTraps},
    {"thread-affinity", "host", "Load on one thread and Elapse and the rest on another",
     {"calls-return"}, kAnyMachine, kCalls, CheckThreadAffinity},
    {"array-lifetime", "host",
     "a fresh pair of arrays each frame, the previous pair made inaccessible",
     {"calls-return"}, kAnyMachine, kCalls, CheckArrayLifetime},
    {"plugin-threads", "host", "no thread the plug-in starts faults or outlives Dispose",
     {"calls-return"}, kAnyMachine, kCalls, CheckPluginThreads},
    {"slow-calls", "host", "no call made while the train runs takes longer than a 60 Hz frame",
     {"calls-return"}, kAnyMachine, kSeen, CheckSlowCalls},

    {"exception-handlers", "process",
     "it registers no vectored exception handler or unhandled-exception filter, which would see "
     "faults before the host's own handlers",
     {"load"}, kAnyMachine, kSeen, CheckExceptionHandlers},
    {"child-processes", "process", "it starts no processes", {"load"}, kAnyMachine, kSeen,
     CheckChildProcesses},
    {"files-written", "process", "it writes no files in its working folder or beside itself",
     {"load"}, kAnyMachine, kSeen, CheckFilesWritten},
};
// clang-format on

}  // namespace

// A view of the whole table in its own order, without a copy.
std::span<const CheckRow> Registry() { return kRows; }

// Compares the whole id, upper and lower case included, and returns a pointer into the table, or
// null when no row has it.
const CheckRow* FindCheck(const std::string& id) {
    for (const CheckRow& row : kRows) {
        if (id == row.id) return &row;
    }
    return nullptr;
}

// Gives a single bit that can be tested against a row's machines; a number it does not know gives
// 0, which UnmetNeed handles apart.
unsigned MachineOf(unsigned peMachine) {
    switch (peMachine) {
        case 0x14C:
            return kX86;
        case 0x8664:
            return kX64;
        default:
            return 0;
    }
}

// Why a check cannot run, from the results so far: "needs exports, which failed", or the
// machine it does not apply to.
std::string UnmetNeed(const CheckRow& row, const std::map<std::string, std::string>& unmet,
                      const PeFile& pe) {
    const unsigned machine = MachineOf(pe.machine);
    // For an unknown machine the test is passed over, because a mask of 0 would rule out every
    // row, pe-file among them. For a 64-bit plug-in, stack-bytes has kX86 = 1 against kX64 = 2,
    // which share no bit, so it does not apply.
    if (machine != 0 && (row.machines & machine) == 0) {
        // A row that gets here lacks the plug-in's bit and so is not kAnyMachine, which is why
        // naming one machine is enough.
        return std::string("does not apply to a ") + MachineName(pe.machine) +
               " plug-in: the check is for " + (row.machines == kX86 ? "32-bit x86" : "x86-64") +
               " plug-ins only";
    }
    for (const char* need : row.needs) {
        if (need == nullptr) continue;
        // Only direct needs are looked up, and the first unmet one gives the reason; a need absent
        // from the map counts as met. Failures still travel down the chain: if pe-file failed,
        // load needs pe-file, "which failed", and once load is recorded as skipped, exports needs
        // load, "which was skipped".
        const auto found = unmet.find(need);
        if (found != unmet.end()) return "needs " + std::string(need) + ", which " + found->second;
    }
    return "";
}

// Meant for results that did not pass, as any status other than kFail gives "was skipped". The
// words must read well after "needs exports, which".
std::string WhyNotPassed(const Result& r) {
    return r.status == Status::kFail ? "failed" : "was skipped";
}

bool PlanChecks(const Options& options, std::vector<const CheckRow*>& plan, std::string& error) {
    std::set<std::string> wanted;
    // Both lists are checked before plan is touched, so on a false return plan is as the caller
    // left it and error names the first unknown id.
    for (const std::vector<std::string>* ids : {&options.only, &options.skip}) {
        for (const std::string& id : *ids) {
            if (FindCheck(id) == nullptr) {
                std::vector<std::string_view> ids;
                for (const CheckRow& row : kRows) ids.push_back(row.id);
                const std::string near = DidYouMean(id, ids, "'", "'");
                // When no id is close enough to suggest, the message points to --list instead.
                error = "no check '" + id + "'" +
                        (near.empty() ? " (atshost validate --list shows them)" : ": " + near);
                return false;
            }
        }
    }
    // What --check asks for, with everything it needs, to any depth.
    std::vector<std::string> queue = options.only;
    // For --check interface-version the queue leads to exports, then load, then pe-file, and all
    // four end up in wanted.
    while (!queue.empty()) {
        const std::string id = queue.back();
        queue.pop_back();
        // An id already in wanted is not followed again, so repeated options and shared needs cost
        // nothing and the loop must end.
        if (!wanted.insert(id).second) continue;
        // The pointer is used without a null test: ids from --check were looked up above, and each
        // need in the table must be the id of a row.
        for (const char* need : FindCheck(id)->needs) {
            if (need != nullptr) queue.push_back(need);
        }
    }
    const std::set<std::string> skipped(options.skip.begin(), options.skip.end());
    plan.clear();
    // Walking the table rather than wanted gives the plan the table's order, whatever the order of
    // the options.
    for (const CheckRow& row : kRows) {
        if (!options.only.empty() && wanted.count(row.id) == 0) continue;
        // --skip is applied last and wins over both --check and needs. With --check exports --skip
        // load the plan is pe-file and exports: a row stays in although one it needs was left out.
        if (skipped.count(row.id) != 0) continue;
        plan.push_back(&row);
    }
    return true;
}

}  // namespace atshost::validate
