/*
 * Supplies check-train with its two Windows operations: validating a plug-in and driving it.
 * Validate picks check ids from the registry, starts this same program with them through
 * RunOwnProgram, and turns the JSON report it leaves into lines with ReadReport. Drive hands the
 * scenario to a plug-in host made from the original command line. Failures of both come back as
 * text, in error or in the run report.
 */
#include "host/CheckTrainPlugins.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/commands/run/RunCommand.h"
#include "host/commands/validate/Options.h"
#include "host/commands/validate/Registry.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/WideText.h"
#include "host/win32/Machine.h"
#include "host/win32/OwnProgram.h"

namespace atshost {

namespace {

// The validator's families that check-train runs: the file and its exports, not the longer runs.
constexpr const char* kValidatedFamilies[] = {"file", "exports"};
// The validator supervises every call it makes; this bounds only a validator that never ends.
constexpr DWORD kValidatorLimitMs = 600000;

// Runs this program again with args, its output discarded; false with the reason when it could
// not be started or did not end in time.
bool RunOwnProgram(const std::vector<std::string>& args, DWORD& exitCode, std::string& error) {
    // Each argument is quoted on its own, because Windows passes a single command line that the
    // child splits again.
    std::string command = CommandLineWord(OwnProgramPath());
    for (const std::string& a : args) command += " " + CommandLineWord(a);
    // Kept in a variable because CreateProcessW may write into the command line buffer it is
    // given.
    std::wstring wide = Wide(command);
    // The TRUE makes the handle inheritable; without it the child could not use NUL as its output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child holds its own inherited handle by now, so this one is no longer needed, whether or
    // not the start succeeded.
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        error = "cannot start " + OwnProgramPath() + " (Windows error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(pi.hThread);
    const bool ended = WaitForSingleObject(pi.hProcess, kValidatorLimitMs) == WAIT_OBJECT_0;
    // Ends a validator that exceeds the limit, so it does not run on after the caller has given
    // up. The caller then gets false and an error that names 600 s.
    if (!ended) TerminateProcess(pi.hProcess, kExitInterrupted);
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hProcess);
    if (!ended) {
        error =
            "the validator did not end within " + std::to_string(kValidatorLimitMs / 1000) + " s";
    }
    return ended;
}

// A name for the validator's JSON report in the system's folder for temporary files.
std::string ReportPath() {
    // The process id separates programs running at once, the tick count separates processes that
    // reuse an id, and the counter separates calls within one tick.
    static unsigned counter = 0;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    // u8string yields UTF-8 in char8_t elements, which are copied one by one into the plain string
    // used for paths here.
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end()) + "\\atshost-check-train-" +
           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + "-" +
           std::to_string(++counter) + ".json";
}

class WindowsSide final : public checktrain::PluginSide {
  public:
    WindowsSide(int argc, char** argv) : argc_(argc), argv_(argv) {}

    std::string NotLoadedHere(const std::string& path, unsigned) const override {
        std::string message;
        // An empty result means the plug-in fits this program; anything else is the reason why it
        // does not.
        if (PluginMachineFits(path, argc_, argv_, message)) return {};
        // Joins an indented continuation line to the one before it, so "a\n  b" becomes "a b".
        // Every pass removes a line break, so the loop ends.
        for (std::size_t at; (at = message.find("\n  ")) != std::string::npos;) {
            message.replace(at, 3, " ");
        }
        return message;
    }

    std::string ValidateCommand(const std::string& path, unsigned peMachine) const override {
#if defined(__x86_64__)
        // True when the plug-in is for another machine than this build: a 64-bit build given a
        // 32-bit plug-in passes true to CommandAsTyped.
        const bool other = peMachine != kMachineX64;
#else
        const bool other = peMachine != kMachineI386;
#endif
        return CommandAsTyped(other, {"validate", path});
    }

    bool Validate(const std::string& path, std::vector<checktrain::ValidatorLine>& lines,
                  std::string& error) override {
        validate::Options options;
        options.path = path;
        // Passing the ids by name restricts the child to the checks of the chosen families.
        for (const validate::CheckRow& row : validate::Registry()) {
            for (const char* family : kValidatedFamilies) {
                if (std::string_view(row.family) == family) options.only.push_back(row.id);
            }
        }
        const std::string report = ReportPath();
        std::vector<std::string> args = {"validate", options.path};
        for (const std::string& id : options.only) {
            args.push_back("--check");
            args.push_back(id);
        }
        args.push_back("--json");
        args.push_back(report);
        DWORD exitCode = 0;
        const bool ran = RunOwnProgram(args, exitCode, error);
        const bool read = ran && ReadReport(report, lines, error);
        // Deleted whatever happened before, since the child may have left a report even when it
        // was stopped or its report could not be read.
        DeleteFileW(Wide(report).c_str());
        // A readable report counts as success whatever the exit status. If the child did not run
        // to its end, the error from RunOwnProgram stands; otherwise the reason from ReadReport is
        // wrapped with the status.
        if (read || !ran) return read;
        error = "atshost.exe validate ended with status " + std::to_string(exitCode) +
                " and no report (" + error + ")";
        return false;
    }

    void Drive(const std::string& path, const Scenario& drive, const RunOptions& options,
               const OutputFiles& files, RunReport& report) override {
        PluginRequest request;
        request.argc = argc_;
        request.argv = argv_;
        request.pluginPath = path;
        std::string error;
        const std::unique_ptr<PluginHost> host = MakePluginHost(request, error);
        if (!host) {
            // Resets the report, so nothing from an earlier drive remains beside the error.
            report = RunReport{};
            report.error = error;
            return;
        }
        host->Play(drive, options, files, report);
    }

  private:
    static constexpr unsigned kMachineI386 = 0x14C;
    static constexpr unsigned kMachineX64 = 0x8664;

    // The checks of the validator's JSON report, in its order.
    static bool ReadReport(const std::string& path, std::vector<checktrain::ValidatorLine>& lines,
                           std::string& error) {
        std::string text;
        if (!ReadWholeFile(path, text, error)) return false;
        // The false turns exceptions off: bad JSON gives a discarded value, which is tested below.
        const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
        // A missing field or one that is not a string becomes an empty string instead of an
        // exception.
        const auto field = [](const nlohmann::json& check, const char* name) {
            const auto it = check.find(name);
            return it != check.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // The order matters: contains must come before the subscript, which on a constant object
        // requires the key to exist.
        if (report.is_discarded() || !report.is_object() || !report.contains("checks") ||
            !report["checks"].is_array()) {
            return (error = path + ": not the validator's report", false);
        }
        lines.clear();
        for (const nlohmann::json& c : report["checks"]) {
            if (!c.is_object()) continue;
            lines.push_back(
                {field(c, "id"), field(c, "family"), field(c, "status"), field(c, "summary")});
        }
        // An empty list is a failure, so that it cannot pass for a validation in which no check
        // found anything.
        if (lines.empty()) return (error = path + ": the validator's report lists no check", false);
        return true;
    }

    // The argument array is not copied, so it must outlive this object.
    int argc_;
    char** argv_;
};

}  // namespace

std::unique_ptr<checktrain::PluginSide> CheckTrainPlugins(int argc, char** argv) {
    return std::make_unique<WindowsSide>(argc, argv);
}

}  // namespace atshost
