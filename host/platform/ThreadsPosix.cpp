// Threads.h with the C++ library's threads.
#include "host/platform/Threads.h"

#include <semaphore>
#include <system_error>
#include <thread>

namespace atshost {

// Builds the token count on a counting semaphore and the thread on std::thread, each kept in a
// State so that the header names neither.
struct Tokens::State {
    explicit State(long initial) : count(initial) {}
    std::counting_semaphore<> count;
};

Tokens::Tokens(long initial) : state_(std::make_unique<State>(initial)) {}
Tokens::~Tokens() = default;
void Tokens::Take() { state_->count.acquire(); }
void Tokens::Give() { state_->count.release(); }

struct Thread::State {
    std::thread thread;
};

Thread::Thread() : state_(std::make_unique<State>()) {}
Thread::~Thread() { Join(); }

bool Thread::Start(Work work, void* argument) {
    // A failed start throws; once caught, the thread stays unjoinable, which yields false.
    try {
        state_->thread = std::thread(work, argument);
    } catch (const std::system_error&) {
    }
    return state_->thread.joinable();
}

void Thread::Join() {
    // Joining makes it unjoinable, so the destructor may call this again.
    if (state_->thread.joinable()) state_->thread.join();
}

int ThreadsAtOnce() { return static_cast<int>(std::thread::hardware_concurrency()); }

}  // namespace atshost
