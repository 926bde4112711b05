/*
 * Stands in for the plug-in loader in a program that loads no DLL. It keeps the command line,
 * quoted for a shell, and answers with the atshost.exe command that would do the work.
 */
#include "host/commands/check-train/PluginSide.h"

#include "host/train/TrainHosts.h"

namespace atshost::checktrain {

namespace {

// An argument as a POSIX shell takes it back.
std::string ShellWord(const std::string& arg) {
    // An empty argument needs quotes too, or it would vanish from the command.
    if (!arg.empty() && arg.find_first_of(" \t\n'\"\\$`*?[]#~;&|<>(){}") == std::string::npos) {
        return arg;
    }
    std::string out = "'";
    // A quote inside closes the string, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (const char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class FilesOnly final : public PluginSide {
  public:
    FilesOnly(int argc, char** argv) {
        // Starts at 1 to leave out the program's name.
        for (int i = 1; i < argc; ++i) arguments_ += " " + ShellWord(argv[i]);
    }

    // Never empty, so CheckPluginCode moves on before calling Validate or Drive, which only report
    // an error here.
    std::string NotLoadedHere(const std::string&, unsigned peMachine) const override {
        const bool x64 = peMachine == train::kMachineX64;
        return std::string("this build reads the train's files alone; ") +
               (x64 ? "x64/atshost.exe" : "atshost.exe") + " loads the DLL: tools/wine.sh dist/" +
               (x64 ? "x64/" : "") + "atshost.exe" + arguments_;
    }
    std::string ValidateCommand(const std::string& path, unsigned peMachine) const override {
        return std::string("tools/wine.sh dist/") +
               (peMachine == train::kMachineX64 ? "x64/" : "") + "atshost.exe validate " +
               ShellWord(path);
    }
    bool Validate(const std::string&, std::vector<ValidatorLine>&, std::string& error) override {
        error = "this build loads no DLL";
        return false;
    }
    void Drive(const std::string&, const Scenario&, const RunOptions&, const OutputFiles&,
               RunReport& report) override {
        report = RunReport{};
        report.error = "this build loads no DLL";
    }

  private:
    std::string arguments_;
};

}  // namespace

std::unique_ptr<PluginSide> FilesOnlySide(int argc, char** argv) {
    return std::make_unique<FilesOnly>(argc, argv);
}

}  // namespace atshost::checktrain
