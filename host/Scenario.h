// Scenario files: one host call (or check) a line, read and checked whole before anything runs.
//
//   # comment                      blank lines are ignored; words are separated by blanks
//   load | dispose | reload | version
//   vehicle N [A B C D]            start service|emergency|removed|N
//   power N | brake N | reverser N key down|up|press K
//   door open|close                horn N | signal N | beacon A B C D
//   frame T [V]                    frames T1 T2 STEP [V1 [V2]]
//   expect NAME=VALUE ...          brake, power, reverser, panel[I], sound[I], version
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost {

enum class Op {
    Load,
    Dispose,
    Reload,
    Version,
    Vehicle,
    Start,
    Power,
    Brake,
    Reverser,
    KeyDown,
    KeyUp,
    KeyPress,
    DoorOpen,
    DoorClose,
    Horn,
    Signal,
    Beacon,
    Frame,
    Frames,
    Expect,
};

enum class Expected { Brake, Power, Reverser, Panel, Sound, Version };

struct Expectation {
    Expected what;
    int slot = 0;  // for panel and sound
    std::int32_t value = 0;
    std::string text;  // as written, for the report
};

struct Statement {
    Op op;
    int line;
    std::int32_t args[5] = {};  // integers in the order written; frames: T1, T2, STEP
    float speedFrom = 0.0f;
    float speedTo = 0.0f;
    bool hasSpeed = false;  // frame/frames: a speed was given (else the last one carries on)
    bool ramp = false;      // frames: a second speed was given
    std::vector<Expectation> expectations;
};

struct Scenario {
    std::string fileName;
    std::vector<Statement> statements;
    std::uint64_t frameCount = 0;
};

// Parses a whole scenario. On the first fault returns false with "FILE:LINE: what is wrong".
bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& scenario,
                   std::string& error);

// The number of frames a frames statement plays.
std::uint64_t FramesIn(const Statement& s);

// The time and speed of frame k (from 0) of a frames statement; lastSpeed where none was given.
std::int32_t FrameTime(const Statement& s, std::uint64_t k);
float FrameSpeed(const Statement& s, std::uint64_t k, float lastSpeed);

}  // namespace atshost
