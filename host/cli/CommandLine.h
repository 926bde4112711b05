// A command's command line, parsed by CLI11 for every command of atshost and for its supervised
// children: each option declared once, for the parser, the help text and (for a child) the
// arguments that make it again. Mistakes are said in one form everywhere, "atshost run: unknown
// option --tarce: did you mean --trace?" and a line saying where the options are listed. Options
// take their value as --opt VALUE or --opt=VALUE; -- ends the options. Only CommandLine.cpp sees
// CLI11, so that one source alone is compiled with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace atshost {

class CommandLine {
  public:
    // command as messages name it ("atshost run"); usage: the help text's first lines (the usage
    // line and what the command does); footer: what the help text says after the options.
    CommandLine(std::string command, std::string usage, std::string footer = {});
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // An option with a value: into gets the last one given. value names it in the help text
    // ("FILE.csv"); needs says what --name alone lacks ("a file name"). A hidden option works
    // but is left out of the help text (another build's, or a supervised child's).
    void Value(const char* name, std::string& into, const char* value, std::string help,
               std::string needs, bool hidden = false);
    // An option that may be given again: into gets every value, in order.
    void Values(const char* name, std::vector<std::string>& into, const char* value,
                std::string help, std::string needs, bool hidden = false);
    void Flag(const char* name, bool& into, std::string help, bool hidden = false);
    // The words that are no option, in order; after --, every word is one.
    void Words(std::vector<std::string>& into);
    // For atshost itself: the first word that is no option ends the options, and it and every
    // word after it, options or not, are the words (a command and its own arguments).
    void StopAtFirstWord();

    // Reads args (the words after the command's own). False after saying what is wrong.
    bool Parse(const std::vector<std::string>& args);
    // --help or -h was given: a command prints Help() and does nothing else.
    bool help() const;
    std::string Help() const;

    // Says on standard error what is wrong with the command line and, on a line of its own,
    // where the options are listed; returns the exit status of an unusable command line.
    int Refuse(const std::string& message) const;

    // The options given, as arguments that Parse on the same declarations reads back the same:
    // each value as --name=VALUE, so that no value is read as an option, whatever it starts with.
    std::vector<std::string> Arguments() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Refuse for a mistake found after the command line was read: "atshost validate: MESSAGE" and
// where the options are listed.
int RefuseCommandLine(const std::string& command, const std::string& message);

}  // namespace atshost
