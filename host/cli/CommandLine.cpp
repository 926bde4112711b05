// Sections: the declarations; the help text; parsing and its mistakes; the arguments again.
#include "host/cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/platform/ExitStatus.h"
#include "host/text/Nearest.h"

namespace atshost {

namespace {

// Where an option's description starts in the help text, and how wide the text is.
constexpr std::size_t kDescriptionColumn = 22;
constexpr std::size_t kHelpWidth = 93;
// CLI11's group for the options a help text leaves out.
const std::string kHiddenGroup;
constexpr char kShownGroup[] = "options";
constexpr char kHelpName[] = "--help";

enum class Kind { kValue, kValues, kFlag };

struct Declared {
    Declared(std::string n, Kind k) : name(std::move(n)), kind(k) {}
    std::string name;  // "--trace"
    Kind kind;
    std::string* value = nullptr;
    std::vector<std::string>* values = nullptr;
    bool* flag = nullptr;
    std::string needs;
    bool hidden = false;
    CLI::Option* option = nullptr;
};

// text in lines of at most width characters, each after the first indented to indent.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::string out, line;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

// ---- The help text ----

// The usage and what the command does, the options one a line with their descriptions wrapped
// beside them and --help last, then the footer.
class HelpText final : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string out = app->get_description();
        std::vector<const CLI::Option*> shown = app->get_options([](const CLI::Option* o) {
            return !o->get_positional() && o->get_group() != kHiddenGroup;
        });
        std::stable_partition(shown.begin(), shown.end(),
                              [](const CLI::Option* o) { return o->get_name() != kHelpName; });
        if (!shown.empty()) out += "\noptions (--opt VALUE or --opt=VALUE; -- ends them):\n";
        for (const CLI::Option* o : shown) {
            std::string line = "  " + o->get_name();
            if (o->get_type_size() != 0) line += " " + o->get_type_name();
            line += line.size() + 2 <= kDescriptionColumn
                        ? std::string(kDescriptionColumn - line.size(), ' ')
                        : "\n" + std::string(kDescriptionColumn, ' ');
            out += line + Wrapped(o->get_description(), kDescriptionColumn, kHelpWidth) + "\n";
        }
        return out + app->get_footer();
    }
};

// "--tarce=x" as the option it names, "--tarce".
std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

}  // namespace

struct CommandLine::Parts {
    std::string command;
    CLI::App app;
    std::vector<Declared> declared;
    std::vector<std::string>* words = nullptr;
    bool stopAtFirstWord = false;
    bool help = false;

    Declared* Find(const std::string& name) {
        for (Declared& d : declared) {
            if (d.name == name || (d.name == kHelpName && name == "-h")) return &d;
        }
        return nullptr;
    }
    // The shown options' names without their dashes, which a mistyped one is compared with.
    std::vector<std::string_view> Names() const {
        std::vector<std::string_view> names;
        for (const Declared& d : declared) {
            if (!d.hidden) names.push_back(std::string_view(d.name).substr(2));
        }
        return names;
    }
    Declared& Add(Declared d, CLI::Option* option) {
        option->group(d.hidden ? kHiddenGroup : kShownGroup);
        d.option = option;
        declared.push_back(std::move(d));
        return declared.back();
    }
};

// ---- The declarations ----

CommandLine::CommandLine(std::string command, std::string usage, std::string footer)
    : parts_(std::make_unique<Parts>()) {
    parts_->command = std::move(command);
    CLI::App& app = parts_->app;
    app.description(std::move(usage));
    app.footer(std::move(footer));
    app.formatter(std::make_shared<HelpText>());
    // --help is a flag like any other: the command decides what it prints, and where.
    app.set_help_flag();
    // Unknown options are kept aside, to be said with the nearest known one.
    app.allow_extras();
    // A path may start with a slash; no option does, on any system.
    app.allow_windows_style_options(false);
    Declared help{kHelpName, Kind::kFlag};
    help.flag = &parts_->help;
    parts_->Add(help, app.add_flag("--help,-h", parts_->help, "this text"));
}

CommandLine::~CommandLine() = default;

void CommandLine::Value(const char* name, std::string& into, const char* value, std::string help,
                        std::string needs, bool hidden) {
    Declared d{name, Kind::kValue};
    d.value = &into;
    d.needs = std::move(needs);
    d.hidden = hidden;
    // A value is optional to CLI11, so that "--trace --chart x.svg" is --trace without one, said
    // as such, rather than a trace called --chart.
    parts_->Add(d, parts_->app.add_option(name, into, std::move(help))
                       ->type_name(value)
                       ->expected(0, 1)
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
}

void CommandLine::Values(const char* name, std::vector<std::string>& into, const char* value,
                         std::string help, std::string needs, bool hidden) {
    Declared d{name, Kind::kValues};
    d.values = &into;
    d.needs = std::move(needs);
    d.hidden = hidden;
    parts_->Add(d, parts_->app.add_option(name, into, std::move(help))
                       ->type_name(value)
                       ->expected(0, 1)
                       ->allow_extra_args(false)
                       ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll));
}

void CommandLine::Flag(const char* name, bool& into, std::string help, bool hidden) {
    Declared d{name, Kind::kFlag};
    d.flag = &into;
    d.hidden = hidden;
    parts_->Add(d, parts_->app.add_flag(name, into, std::move(help)));
}

void CommandLine::Words(std::vector<std::string>& into) { parts_->words = &into; }

void CommandLine::StopAtFirstWord() {
    parts_->stopAtFirstWord = true;
    parts_->app.prefix_command();
}

// ---- Parsing and its mistakes ----

bool CommandLine::Parse(const std::vector<std::string>& args) {
    Parts& p = *parts_;
    // What CLI11 would read another way: a flag given a value, --name= with nothing after it
    // (which would take the next word as its value) and ---name.
    std::string mistake;
    for (const std::string& arg : args) {
        if (arg == "--" || (p.stopAtFirstWord && !arg.starts_with('-'))) break;
        // CLI11 takes ---x for a word.
        if (arg.starts_with("---") && mistake.empty())
            mistake = "unknown option " + OptionName(arg);
        const std::size_t equals = arg.find('=');
        if (!arg.starts_with("--") || equals == std::string::npos || !mistake.empty()) continue;
        const Declared* d = p.Find(arg.substr(0, equals));
        if (d == nullptr) continue;
        if (d->kind == Kind::kFlag) {
            mistake = d->name + " takes no value";
        } else if (equals + 1 == arg.size()) {
            mistake = d->name + " needs " + d->needs;
        }
    }
    // Stopping at the first word, CLI11 keeps it and what follows aside, with the unknown options
    // before it; otherwise the words are its positionals.
    if (p.words != nullptr && !p.stopAtFirstWord && p.app.get_option_no_throw("words") == nullptr) {
        p.app.add_option("words", *p.words)->group(kHiddenGroup);
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        p.app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (mistake.empty()) mistake = e.what();
    }
    if (p.help) return true;
    if (!mistake.empty()) return (Refuse(mistake), false);

    std::vector<std::string> extras = p.app.remaining();
    if (p.stopAtFirstWord) {
        // The options before the first word are atshost's own; the rest is the command's.
        auto first = std::find_if(extras.begin(), extras.end(),
                                  [](const std::string& a) { return !a.starts_with('-'); });
        if (first != extras.begin() && *(first - 1) == "--") --first;
        if (p.words != nullptr) {
            p.words->assign(first == extras.end() || *first != "--" ? first : first + 1,
                            extras.end());
        }
        extras.erase(first, extras.end());
    }
    for (const Declared& d : p.declared) {
        const bool bare = d.kind == Kind::kValue ? d.option->count() > 0 && d.value->empty()
                                                 : d.kind == Kind::kValues &&
                                                       std::find(d.values->begin(), d.values->end(),
                                                                 "") != d.values->end();
        if (bare) return (Refuse(d.name + " needs " + d.needs), false);
    }
    for (const std::string& extra : extras) {
        if (extra == "--") continue;
        const std::string name = OptionName(extra);
        // Compared without the dashes, which every option shares.
        const std::size_t letters = name.find_first_not_of('-');
        const std::string_view bare = letters == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(name).substr(letters);
        const std::string near = DidYouMean(bare, p.Names(), "--");
        return (Refuse("unknown option " + name + (near.empty() ? "" : ": " + near)), false);
    }
    return true;
}

bool CommandLine::help() const { return parts_->help; }

std::string CommandLine::Help() const { return parts_->app.help(); }

int CommandLine::Refuse(const std::string& message) const {
    if (!parts_->stopAtFirstWord) return RefuseCommandLine(parts_->command, message);
    std::fprintf(stderr, "%s: %s\n(%s --help lists the commands)\n", parts_->command.c_str(),
                 message.c_str(), parts_->command.c_str());
    return kExitUnusable;
}

int RefuseCommandLine(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kExitUnusable;
}

// ---- The arguments again ----

std::vector<std::string> CommandLine::Arguments() const {
    std::vector<std::string> args;
    for (const Declared& d : parts_->declared) {
        if (d.name == kHelpName) continue;
        if (d.kind == Kind::kValue && !d.value->empty()) args.push_back(d.name + "=" + *d.value);
        if (d.kind == Kind::kValues) {
            for (const std::string& v : *d.values) args.push_back(d.name + "=" + v);
        }
        if (d.kind == Kind::kFlag && *d.flag) args.push_back(d.name);
    }
    if (parts_->words != nullptr && !parts_->words->empty()) {
        args.push_back("--");
        args.insert(args.end(), parts_->words->begin(), parts_->words->end());
    }
    return args;
}

}  // namespace atshost
