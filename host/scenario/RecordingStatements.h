// A recording made by AtsRecorder.dll as the statements that make its calls again, in its order:
// the run loop replays a recording as it plays a scenario, and `atshost import` writes one as a
// scenario. Each call is its statement (its numbers as the host sent them, so no host profile
// changes them); a new load of the recorder is a reload; before each frame come the host's own
// changes to its arrays since the last frame (a preset) and, where it passed other arrays, fresh
// ones; each frame carries the whole vehicle state; after each answer comes its check against
// what the recording says the plug-in answered. A statement's line is the number of the call that
// makes it, from 1. The recording is read as it goes, never whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/recording/Recording.h"
#include "host/scenario/Scenario.h"

namespace atshost {

enum class RecordedChecks : std::uint8_t {
    // After each answer one expectation (Expected::Recorded) that compares all of it, the
    // handles and both arrays, with the recorded one: a replay.
    kWhole,
    // Expect lines a scenario file can hold: after each frame, the handles that changed and the
    // slots the plug-in changed; after a version call, the version.
    kWritten,
};

class RecordingStatements {
  public:
    explicit RecordingStatements(RecordedChecks checks) : checks_(checks) {}
    RecordingStatements(const RecordingStatements&) = delete;
    RecordingStatements& operator=(const RecordingStatements&) = delete;

    // Reads the recording's header; false with the reader's "FILE: byte N: why".
    bool Open(const std::string& path, std::string& error) { return reader_.Open(path, error); }
    // The next statement; false at the end of the records, or with error() set where they are
    // damaged.
    bool Next(Statement& s);
    const std::string& error() const { return reader_.error(); }
    // The header, the loads so far and, at the end, how the records ended.
    const RecordingReader& reader() const { return reader_; }
    // The calls read so far.
    int calls() const { return number_; }

  private:
    void Queue(const RecordedCall& call);
    void QueueElapse(const RecordedCall& call, int line);
    Statement& Add(Op op, int line);

    RecordedChecks checks_;
    RecordingReader reader_;
    std::vector<Statement> queue_;  // the statements of the last call read, from next_ on
    std::size_t next_ = 0;
    std::size_t used_ = 0;
    RecordedAnswer answer_;         // the last call's, which its Recorded expectation points to
    RecordedArrays arrays_{};       // the host's arrays as the statements so far leave them
    ats::HandleCommand command_{};  // the last answer of a frame
    bool answered_ = false;         // whether there was one
    int session_ = 0;
    int number_ = 0;
};

}  // namespace atshost
