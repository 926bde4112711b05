// The plug-in under test inside the validator's child process: the DLL loaded as the simulator
// loads it, guarded calls by export, the host's arrays between inaccessible pages, Elapse's
// result record between canaries, and the frames' outputs as the checks read them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/HostRecords.h"
#include "host/win32/GuardedArray.h"
#include "host/win32/GuardedCall.h"
#include "host/win32/LoadedPlugin.h"

namespace atshost::validate {

// Every slot holds this before a frame, so that the slots a frame writes show.
inline constexpr std::int32_t kMarker = 0x5EEDF00D;

struct FrameOutput {
    ats::HandleCommand command{};
    std::vector<std::int32_t> panel, sound;
    std::uintptr_t returned = 0;  // EAX (x64: RAX): must be the result record's address
    std::uintptr_t expected = 0;  // that address
    int resultOverrun = -1;       // the first word written past the result record, or -1
    int resultUnderrun = -1;      // the first word written before it, or -1
};

// How the arrays are given to each frame.
struct ArrayPlan {
    int size = ats::kHostArraySize;
    GuardedArray::Against against = GuardedArray::Against::kEnd;
    bool freshPerFrame = false;  // a new pair each frame, the previous pair made inaccessible
};

// Thrown where the plug-in would have to be unloaded while threads it started still run: ending
// them from outside could leave a lock they hold (a heap's, the loader's) held for good, and
// unloading under them would let them run on in unloaded code. The check stops there, and the
// checks after it go on in a fresh process.
struct StrandedThreads {
    std::vector<unsigned long> ids;
};

class Harness {
  public:
    // mayStartThreads: the DLL imports a function that starts threads, so that a thread it has
    // just started, which may not have begun yet, is looked for the slow way before an unload.
    Harness(std::string path, bool mayStartThreads);

    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Loads the DLL (again); false with the reason when it cannot be loaded.
    bool Load(std::string& error);
    // A fresh load for a check that needs the plug-in's load state; false if that fails.
    bool Fresh();
    // Unloads the DLL; throws StrandedThreads if threads the plug-in started still run.
    void Unload();
    bool Has(int index) const { return plugin_ && plugin_->Export(index) != nullptr; }

    CallOutcome Call(int index, const void* args, const std::string& what);
    CallOutcome Int(int index, std::int32_t value);
    CallOutcome Void(int index);
    // One frame: both arrays hold kMarker before it; out, if given, receives what it wrote.
    CallOutcome Frame(std::int32_t time, float speed, FrameOutput* out = nullptr);

    // How the next calls are made; a check that changes them puts them back.
    CallSettings settings;
    void PlanArrays(const ArrayPlan& plan);

    // A fault described for a developer, naming the array element when the plug-in went past
    // one of the host's arrays: "Elapse(...) faulted: access violation writing panel[256] at ...".
    std::string Describe(const CallOutcome& o) const;
    // The element named, if the fault was one in the arrays' guard pages ("" otherwise).
    std::string ArraySlot(const CallOutcome& o) const;

    const std::string& path() const { return path_; }

    // The frames a drive of the host's usual calling order plays (Drive.h): kUsualDriveFrames,
    // or fewer for a plug-in whose calls are slow, so that a drive takes about kDriveBudgetMs;
    // chosen once the first calls were timed, then the same for every drive of this process.
    static constexpr int kUsualDriveFrames = 600;
    static constexpr int kLeastDriveFrames = 60;
    static constexpr double kDriveBudgetMs = 1200;
    int DriveFrames();
    // The time a call took so far, on average (0 before any was timed).
    double TypicalCallMs() const { return callsTimed_ > 0 ? callMsTotal_ / callsTimed_ : 0; }
    // Frames played since the DLL was last loaded, the one in progress included.
    int FramesSinceLoad() const { return frames_; }

    // The threads begun in the plug-in's code that still run.
    std::vector<unsigned long> PluginThreads() const;
    // The same once every thread the plug-in has started has begun (the loader has told of it),
    // as an unload would find them.
    std::vector<unsigned long> RunningThreads() const;
    // Where the DLL lies in memory while it is loaded (0 and 0 when it is not).
    std::uintptr_t ModuleStart() const;
    std::uintptr_t ModuleEnd() const;

  private:
    void MakeArrays();
    // Turns o into a fault when the call wrote around the arrays without a fault stopping it.
    void VerifyGuards(CallOutcome& o);
    // Tells the supervisor of the handlers the plug-in registered, and counts a call of index
    // that took ms.
    void See(int index, const std::string& call, double ms);

  public:
    // Tells the supervisor how many calls of each export took longer than a frame since the
    // last time, with the slowest (a check's end).
    void TellSlowCalls();

  private:
    std::vector<unsigned long> AllPluginThreads() const;

    std::string path_;
    std::unique_ptr<LoadedPlugin> plugin_;
    ArrayPlan plan_;
    std::unique_ptr<GuardedArray> panel_, sound_;
    std::vector<std::unique_ptr<GuardedArray>> retired_;
    bool mayStartThreads_;
    bool guardsBroken_ = false;  // the arrays are made afresh before the next call
    struct Timing {
        int calls = 0, slow = 0;
        double slowestMs = 0;
        std::string slowest;
    };
    Timing timing_[ats::kExportCount];  // since they were last told
    double callMsTotal_ = 0;
    int callsTimed_ = 0;
    int driveFrames_ = 0;  // 0 until chosen
    int frames_ = 0;
};

// "Elapse(time=16, speed=40)".
std::string ElapseText(std::int32_t time, float speed);
std::string Speed(float v);

}  // namespace atshost::validate
