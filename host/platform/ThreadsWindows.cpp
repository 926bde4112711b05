// Threads.h with the system's threads.
#include "host/platform/Threads.h"

#include <windows.h>

namespace atshost {

// A lock and a condition variable, not a semaphore: under Wine those wait in the process itself,
// a semaphore by a call to the Wine server.
struct Tokens::State {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE given = CONDITION_VARIABLE_INIT;
    long count;
};

Tokens::Tokens(long initial) : state_(std::make_unique<State>()) { state_->count = initial; }
Tokens::~Tokens() = default;

void Tokens::Take() {
    AcquireSRWLockExclusive(&state_->lock);
    while (state_->count == 0)
        SleepConditionVariableSRW(&state_->given, &state_->lock, INFINITE, 0);
    --state_->count;
    ReleaseSRWLockExclusive(&state_->lock);
}

void Tokens::Give() {
    AcquireSRWLockExclusive(&state_->lock);
    ++state_->count;
    ReleaseSRWLockExclusive(&state_->lock);
    WakeConditionVariable(&state_->given);
}

struct Thread::State {
    Work work = nullptr;
    void* argument = nullptr;
    HANDLE handle = nullptr;

    static DWORD WINAPI Enter(void* self) {
        const State& s = *static_cast<State*>(self);
        s.work(s.argument);
        return 0;
    }
};

Thread::Thread() : state_(std::make_unique<State>()) {}
Thread::~Thread() { Join(); }

bool Thread::Start(Work work, void* argument) {
    state_->work = work;
    state_->argument = argument;
    state_->handle = CreateThread(nullptr, 0, State::Enter, state_.get(), 0, nullptr);
    return state_->handle != nullptr;
}

void Thread::Join() {
    if (state_->handle == nullptr) return;
    WaitForSingleObject(state_->handle, INFINITE);
    CloseHandle(state_->handle);
    state_->handle = nullptr;
}

int ThreadsAtOnce() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

}  // namespace atshost
