// Sections: the scenario's head; the command.
#include "host/commands/import/ImportCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/commands/import/ImportCommandLine.h"
#include "host/platform/ExitStatus.h"
#include "host/platform/Files.h"
#include "host/platform/Interrupts.h"
#include "host/platform/OutputSet.h"
#include "host/platform/Progress.h"
#include "host/platform/Terminal.h"
#include "host/recording/Recording.h"
#include "host/scenario/RecordingStatements.h"
#include "host/scenario/Scenario.h"
#include "host/scenario/StatementText.h"

namespace atshost {

namespace {

// ---- The scenario's head ----

// A text as one comment line holds it: no line break inside.
std::string OneLine(std::string text) {
    // Replaces each character by one space, so the length stays and "\r\n" leaves two. Without it,
    // the rest of a name holding a line break would stand outside the comment and be read as a
    // statement.
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::string LoadLine(int number, const RecordedSession& s) {
    return "# load " + std::to_string(number) + " of the recorder: " + OneLine(s.plugin) + " (" +
           std::to_string(s.pluginBytes) + " bytes, SHA-256 " + s.Sha256Text() + ")\n";
}

// Takes the host from the reader, so the statements must have been opened before this is called.
std::string Head(const std::string& recording, const RecordingReader& reader) {
    return "# Imported by atshost import from " + OneLine(recording) +
           ":\n"
           "# the calls the simulator made, as the recorder saw them, each with its values bit "
           "for\n"
           "# bit, and after each answer of the plug-in an expect line with what it changed. "
           "atshost\n"
           "# run of this file writes the same trace as the replay of the recording.\n"
           "# host: " +
           OneLine(reader.host().executable) + "\n";
}

}  // namespace

// ---- The command ----

int ImportCommand(int argc, char** argv) {
    CatchInterrupts();
    ImportCommandLine c;
    if (const int status = ParseImportCommandLine(argc, argv, c); status != kExitSuccess) {
        return status;
    }
    if (c.help) return (std::fputs(ImportUsage(), stdout), kExitSuccess);
    const auto unusable = [](const std::string& why) {
        std::fprintf(stderr, "atshost import: %s\n", why.c_str());
        return kExitUnusable;
    };
    std::string error;
    if (!LooksLikeRecording(c.recording)) {
        // The reader says what the file is instead.
        RecordingReader reader;
        // Opened only for the message it leaves in error; the general text stands in if that stays
        // empty.
        reader.Open(c.recording, error);
        return unusable(error.empty() ? c.recording + ": not a recording" : error);
    }
    Scenario checked;
    std::vector<std::string> errors;
    // Reads the whole recording before an output is set up, so one that cannot be used is reported
    // with all its errors and leaves nothing behind. It also supplies the frame count that the
    // progress display needs.
    if (!ReadScenario(c.recording, checked, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return kExitUnusable;
    }
    OutputSet outputs;
    outputs.Protect(c.recording);
    std::string partial;
    if (!outputs.Add("scenario", c.output, partial, error)) return unusable(error);
    RecordingStatements statements(RecordedChecks::kWritten);
    if (!statements.Open(c.recording, error)) return unusable(error);
    // Writes to the partial path; the output takes its place only at Commit. Binary mode keeps
    // "\n" as a single byte on Windows too.
    OpenedFile out(OpenStream(partial, "wb"));
    if (!out) return unusable(c.output + ": cannot write: " + std::strerror(errno));
    std::fputs(Head(c.recording, statements.reader()).c_str(), out.get());
    Progress progress(StderrIsTerminal(), checked.frameCount, "importing");
    std::uint64_t frames = 0, statementsWritten = 0;
    std::size_t loads = 0;
    for (Statement s{}; statements.Next(s);) {
        // The reader has read a load's record by the time it hands out the load's first call.
        const std::vector<RecordedSession>& sessions = statements.reader().sessions();
        // Catches up with the loads read since the last statement, so each is announced ahead of
        // its own calls. If sessions grows from 1 to 3 in one step, two lines are written.
        for (; loads < sessions.size(); ++loads) {
            std::fputs(LoadLine(static_cast<int>(loads) + 1, sessions[loads]).c_str(), out.get());
        }
        const std::string line = StatementText(s);
        std::fwrite(line.data(), 1, line.size(), out.get());
        std::fputc('\n', out.get());
        ++statementsWritten;
        if (s.op == Op::Frame) progress.Frame(++frames);
        // Asks once every 65536 statements, when the low 16 bits of the count are zero.
        if ((statementsWritten & 0xFFFF) == 0 && Interrupted()) break;
    }
    // Asked again after the loop, so that an interrupt since the last poll also discards the
    // output.
    if (Interrupted()) {
        outputs.Discard();
        std::fprintf(stderr, "atshost import: interrupted; nothing was written\n");
        return kExitInterrupted;
    }
    // Next ends the loop both at the end and on a failure; only the error text tells them apart.
    if (!statements.error().empty()) return unusable(statements.error());
    std::fprintf(out.get(), "# %s\n", OneLine(statements.reader().DescribeEnd()).c_str());
    // Closing flushes what is still buffered, so it can fail on a full disk and has to be checked
    // before Commit. release() hands the stream over, so it is not closed twice; after an earlier
    // write error it is not called and the holder still owns the stream.
    const bool written = std::ferror(out.get()) == 0 && std::fclose(out.release()) == 0;
    if (!written) return unusable(c.output + ": cannot write: " + std::strerror(errno));
    if (!outputs.Commit(error)) return unusable(error);
    std::printf("scenario: %s (%llu statements, %llu frames)\n%s\n", c.output.c_str(),
                static_cast<unsigned long long>(statementsWritten),
                static_cast<unsigned long long>(frames), statements.reader().DescribeEnd().c_str());
    return kExitSuccess;
}

}  // namespace atshost
