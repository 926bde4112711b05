/*
 * Runs one comparison of two CSV traces from command line to exit status. ParseCommandLine fills a
 * Command; DiffCommand then protects both trace paths, registers the page if one was asked for,
 * and hands DiffTraces a partial path along with the Comparison to fill. The order matters: the
 * OutputSet is committed before Report prints, so a page that cannot be put in place ends the run
 * with an error and no report. Report works from the finished Comparison alone and opens no file.
 */
#include "host/commands/diff/DiffCommand.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/outputs/ComparedPage.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Interrupts.h"
#include "host/platform/OutputSet.h"

namespace atshost {

namespace {

const char kUsage[] =
    "usage: atshost diff A.csv B.csv [--html FILE.html]\n"
    "\n"
    "Compares two CSV traces that atshost run wrote (--trace or --golden) frame by frame and\n"
    "cell by cell, and prints where they differ: a line per span of frames over which a column\n"
    "differs (the first 20; a page lists them all), then how many cells and frames differ.\n"
    "\n"
    "options (--opt VALUE or --opt=VALUE):\n"
    "  --html FILE.html   a page of A with B on the same lanes: every frame and column where\n"
    "                     they differ marked, and a list of the differences\n"
    "  --help             this text\n"
    "The page is written whole or not at all, and never in place of either trace.\n"
    "\n"
    "exit status: 0 the traces are the same; 1 they differ; 2 a trace cannot be read or is not\n"
    "one, or an unusable page or command line; 130 interrupted (Ctrl+C or a signal).\n";

// The differences printed; the page has them all.
constexpr std::size_t kPrintedSpans = 20;

struct Command {
    std::vector<std::string> traces;
    std::string html;
    bool help = false;
};

// Returns the status as well as printing, so a caller can report and leave in one return
// statement. The usage is not printed here: DiffCommand adds it just for command line mistakes,
// not for a bad trace or page.
int Unusable(const std::string& message) {
    std::fprintf(stderr, "atshost diff: %s\n", message.c_str());
    return kExitUnusable;
}

// Fills command from argv[2] on; kExitSuccess, or the status after saying what is wrong.
int ParseCommandLine(int argc, char** argv, Command& c) {
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as a trace name, as does
        // whatever follows "--", even if it starts with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            c.traces.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            c.help = true;
        } else if (arg == "--html" || arg.starts_with("--html=")) {
            // The separate form takes the next argument whatever it looks like and moves i past
            // it, so that it is not read again as a trace.
            if (arg == "--html" && i + 1 < argc) {
                c.html = argv[++i];
            } else if (arg != "--html") {
                c.html = arg.substr(std::string("--html=").size());
            }
            // Catches "--html=" with nothing after it, which would otherwise look the same as no
            // page asked for, since an empty html means just that.
            if (c.html.empty()) return Unusable("--html needs a file name");
        } else {
            return Unusable("unknown option " + arg + " (atshost diff --help lists them)");
        }
    }
    // Help is settled before the traces are counted, so "atshost diff --help" works without them.
    // An unknown option has already returned by then, even beside --help.
    if (c.help) return kExitSuccess;
    if (c.traces.size() != 2) {
        return Unusable("two traces to compare, please (" + std::to_string(c.traces.size()) +
                        " given): atshost diff A.csv B.csv");
    }
    return kExitSuccess;
}

// Just 1 takes the singular: 0 gives "0 frames", 1 gives "1 frame".
std::string Counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Report(const page::Comparison& c) {
    std::printf("A: %s, %s\nB: %s, %s\n", c.ourFile.c_str(),
                Counted(c.ourFrames, "frame", "frames").c_str(), c.theirFile.c_str(),
                Counted(c.theirFrames, "frame", "frames").c_str());
    if (c.same()) {
        std::printf("the traces are the same: %s\n",
                    Counted(c.columns.size(), "column", "columns").c_str());
        return;
    }
    const std::size_t printed = std::min(c.spans.size(), kPrintedSpans);
    for (std::size_t i = 0; i < printed; ++i) {
        std::printf("  %s\n", page::SpanText(c, c.spans[i]).c_str());
    }
    // The spans held but not printed, plus those the comparison counted without keeping. With 25
    // held and 3 left out, 20 are printed and 25 - 20 + 3 = 8 more are announced. The subtraction
    // cannot wrap, since printed is at most spans.size().
    const std::uint64_t more = c.spans.size() - printed + c.spansLeftOut;
    if (more > 0) std::printf("  ... and %s more\n", Counted(more, "span", "spans").c_str());
    // The frame column differs only where one trace has frames the other has not.
    const auto columns =
        static_cast<std::uint64_t>(std::count(c.differs.begin() + 1, c.differs.end(), true));
    std::string what;
    // No cell differs when one trace merely stops early; the sentence then starts at the frame
    // counts below. Frames found in one trace alone are taken off here, so 12 differing frames
    // with 5 of them in one trace read "on 7 frames".
    if (c.cells > 0) {
        what = Counted(c.cells, "cell", "cells") + " in " + Counted(columns, "column", "columns") +
               ", on " + Counted(c.frames - c.framesOnlyInOne, "frame", "frames");
    }
    if (c.ourFrames != c.theirFrames) {
        what += (what.empty() ? "" : "; ") + std::string("A has ") +
                Counted(c.ourFrames, "frame", "frames") + ", B " + std::to_string(c.theirFrames);
    }
    std::printf("the traces differ: %s\n", what.c_str());
}

}  // namespace

int DiffCommand(int argc, char** argv) {
    CatchInterrupts();
    Command c;
    if (const int status = ParseCommandLine(argc, argv, c); status != kExitSuccess) {
        std::fprintf(stderr, "\n%s", kUsage);
        return status;
    }
    if (c.help) return (std::fputs(kUsage, stdout), kExitSuccess);

    OutputSet outputs;
    // Both traces must be protected before Add sees the page's path, or a page named like a trace
    // could be accepted.
    for (const std::string& trace : c.traces) outputs.Protect(trace);
    std::string partial, error;
    // Without --html nothing is added and partial stays empty, which is how DiffTraces learns that
    // no page is wanted.
    if (!c.html.empty() && !outputs.Add("page", c.html, partial, error)) return Unusable(error);
    page::Comparison comparison;
    if (!DiffTraces(c.traces[0], c.traces[1], partial, comparison, error)) {
        outputs.Discard();
        // Asked before the error is reported, because an interrupt also makes DiffTraces fail and
        // has its own exit status.
        if (Interrupted()) {
            std::fprintf(stderr, "atshost diff: interrupted; no page was written\n");
            return kExitInterrupted;
        }
        return Unusable(error);
    }
    if (!outputs.Commit(error)) return Unusable(error);
    Report(comparison);
    if (!c.html.empty()) std::printf("page: %s\n", c.html.c_str());
    return comparison.same() ? kExitSuccess : kExitFailed;
}

}  // namespace atshost
