// Threads, and the counts they wait on, for the part writer. The Windows compilers' C++ library
// has no threads of its own, so there they come from the system.
#pragma once

#include <memory>

namespace atshost {

// A count of tokens that threads give and take, waiting while there is none.
class Tokens {
  public:
    explicit Tokens(long initial);
    ~Tokens();
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;

    // Takes a token, waiting until there is one.
    void Take();
    // Gives a token, waking a thread that waits for one.
    void Give();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A thread of its own for one piece of work, joined at the latest when this goes out of scope.
class Thread {
  public:
    using Work = void (*)(void* argument);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs work(argument) on a thread of its own; false if no thread can be started.
    bool Start(Work work, void* argument);
    // Waits until the work has ended; returns at once if none was started.
    void Join();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// How many threads the machine runs at once.
int ThreadsAtOnce();

}  // namespace atshost
