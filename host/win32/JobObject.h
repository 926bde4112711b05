// The job object a supervised child runs in, with every process it starts: the system ends them
// all when the job's last handle closes, so that neither the child nor a process the plug-in
// started outlives the supervisor, however the supervisor ends, and none may leave the job. The
// job tells of every process started in it, whose command line is read at once, while it still
// runs. Also: the rights on the supervisor's own process, which keep a child from ending it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace atshost {

class JobObject {
  public:
    JobObject();   // check ok(): where the system has no job objects, the job is not made
    ~JobObject();  // ends every process still in the job
    JobObject(const JobObject&) = delete;
    JobObject& operator=(const JobObject&) = delete;

    bool ok() const { return job_ != nullptr; }

    // Puts process (started suspended) in the job; false with the system's reason.
    bool Hold(void* process, std::string& error);

    // Waits up to waitMs for news from the job, and hands each process started in it since the
    // last call to started, with its command line (or its program). A process whose command line
    // cannot be read yet (one just made) is handed over with "" and again once it can be read.
    using Started = std::function<void(unsigned long pid, const std::string& commandLine)>;
    void Poll(std::uint32_t waitMs, const Started& started);

    // Whether a process started in the job has a command line not yet read.
    bool Unread() const { return !unread_.empty(); }

    // The processes in the job that still run, but except.
    std::vector<unsigned long> Running(unsigned long except) const;

    // Ends every process in the job.
    void EndAll();

  private:
    void* job_ = nullptr;
    void* port_ = nullptr;
    std::vector<unsigned long> unread_;  // processes whose command line could not be read yet
};

// The command line of a running process, as it was started (whole true); its program where the
// command line cannot be read (a process of the other machine, or one not yet under way); ""
// when it is gone.
std::string CommandLineOf(unsigned long pid, bool& whole);

// Takes from every other process the right to end this one (or to change what it may do to it),
// where the system allows: a child, running as the same user, cannot end its supervisor. Ending
// the console (Ctrl+C, closing it) still ends it.
void KeepOthersFromEndingThisProcess();

}  // namespace atshost
