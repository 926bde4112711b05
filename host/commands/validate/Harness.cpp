// Sections: the result record and the threads of the process (the loader's TLS callback); the
// arrays; loading and unloading (the plug-in's threads); the calls, what no fault stopped and what
// was seen besides (handlers, slow calls); a frame; the module and the descriptions.
#include "host/commands/validate/Harness.h"

#include <windows.h>

#include <tlhelp32.h>  // needs windows.h first

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/commands/validate/Context.h"
#include "host/win32/ChildSide.h"
#include "host/win32/Faults.h"
#include "host/win32/HandlerWatch.h"

namespace atshost::validate {

namespace {

constexpr int kResultCanaryWords = 4;
constexpr std::uint32_t kResultCanary = 0xC0DECAFEu;
// A frame at 60 Hz: a call that takes longer stalls the simulator.
constexpr double kFrameAt60HzMs = 1000.0 / 60.0;
// Arrays retired by a host that frees them after each frame stay inaccessible this many frames,
// long enough for a plug-in that keeps a pointer to one to use it.
constexpr std::size_t kRetiredKept = 64;

// Elapse's result record as the host lays it out, with canaries on both sides.
struct ResultArea {
    std::uint32_t before[kResultCanaryWords];
    ats::HandleCommand result;
    std::uint32_t after[kResultCanaryWords];
};

constexpr DWORD kThreadStartQuery = 9;  // ThreadQuerySetWin32StartAddress
// How long a thread the plug-in started may take to begin before the DLL is unloaded anyway.
constexpr DWORD kThreadStartLimitMs = 200;

// The threads of this process that are running, each with where it began, as the loader tells
// every module at each thread's start and end: the plug-in's threads are those that began in its
// code. A fixed table, since the loader's callback must not allocate.
constexpr int kMostThreads = 256;
struct ThreadEntry {
    volatile LONG id;
    std::uintptr_t start;
};
ThreadEntry threads[kMostThreads];

std::uintptr_t StartAddress(HANDLE thread) {
    using Query = LONG(WINAPI*)(HANDLE, DWORD, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* address = nullptr;
    if (query == nullptr ||
        query(thread, kThreadStartQuery, &address, sizeof address, nullptr) != 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(address);
}

void Forget(DWORD id) {
    for (ThreadEntry& e : threads) {
        if (static_cast<DWORD>(e.id) == id) InterlockedExchange(&e.id, 0);
    }
}

void NTAPI OnThread(PVOID, DWORD reason, PVOID) {
    const DWORD id = GetCurrentThreadId();
    if (reason == DLL_THREAD_ATTACH) {
        const std::uintptr_t start = StartAddress(GetCurrentThread());
        for (ThreadEntry& e : threads) {
            if (InterlockedCompareExchange(&e.id, static_cast<LONG>(id), 0) == 0) {
                e.start = start;
                break;
            }
        }
    } else if (reason == DLL_THREAD_DETACH) {
        Forget(id);
    }
}

}  // namespace

// The loader calls the callbacks of the program's TLS directory at every thread's start and end.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK atshostThreadCallback = OnThread;

std::string Speed(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

std::string ElapseText(std::int32_t time, float speed) {
    return "Elapse(time=" + std::to_string(time) + ", speed=" + Speed(speed) + ")";
}

Harness::Harness(std::string path, bool mayStartThreads)
    : path_(std::move(path)), mayStartThreads_(mayStartThreads) {
    MakeArrays();
}

void Harness::MakeArrays() {
    if (panel_ && plan_.freshPerFrame) {
        retired_.push_back(std::move(panel_));
        retired_.push_back(std::move(sound_));
        if (retired_.size() > kRetiredKept) retired_.erase(retired_.begin(), retired_.begin() + 2);
    }
    panel_ = std::make_unique<GuardedArray>("panel", plan_.size, plan_.against);
    sound_ = std::make_unique<GuardedArray>("sound", plan_.size, plan_.against);
}

void Harness::PlanArrays(const ArrayPlan& plan) {
    plan_ = plan;
    guardsBroken_ = false;
    retired_.clear();
    panel_.reset();
    sound_.reset();
    MakeArrays();
}

bool Harness::Load(std::string& error) {
    Unload();
    frames_ = 0;
    plugin_ = LoadedPlugin::OpenAnyExports(path_, error);
    See(-1, "", 0);  // what DllMain registered
    return plugin_ != nullptr;
}

bool Harness::Fresh() {
    std::string error;
    Unload();
    if (guardsBroken_) PlanArrays(plan_);
    return Load(error);
}

Harness::~Harness() {
    // The child ends right after; a DLL whose threads still run is left loaded under them.
    if (plugin_ && !PluginThreads().empty()) static_cast<void>(plugin_.release());
}

void Harness::Unload() {
    if (!plugin_) return;
    std::vector<unsigned long> running = RunningThreads();
    if (!running.empty()) throw StrandedThreads{std::move(running)};
    plugin_.reset();
}

std::vector<unsigned long> Harness::RunningThreads() const {
    // A thread the plug-in has just started may not have begun yet: only a look at all the
    // process' threads finds it then.
    if (mayStartThreads_) {
        for (DWORD waited = 0; waited < kThreadStartLimitMs; ++waited) {
            const std::vector<unsigned long> begun = PluginThreads();
            bool all = true;
            for (unsigned long id : AllPluginThreads()) {
                all = all && std::find(begun.begin(), begun.end(), id) != begun.end();
            }
            if (all) break;
            Sleep(1);
        }
    }
    return PluginThreads();
}

std::vector<unsigned long> Harness::AllPluginThreads() const {
    std::vector<unsigned long> found;
    const std::uintptr_t start = ModuleStart(), end = ModuleEnd();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE || start == 0) return PluginThreads();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;
        const std::uintptr_t a = StartAddress(thread);
        if (a >= start && a < end) found.push_back(entry.th32ThreadID);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<unsigned long> Harness::PluginThreads() const {
    std::vector<unsigned long> found;
    const std::uintptr_t start = ModuleStart(), end = ModuleEnd();
    for (const ThreadEntry& e : threads) {
        const DWORD id = static_cast<DWORD>(e.id);
        if (id != 0 && e.start >= start && e.start < end) found.push_back(id);
    }
    return found;
}

CallOutcome Harness::Call(int index, const void* args, const std::string& what) {
    if (!Has(index)) {
        CallOutcome o;
        o.call = what;
        return o;
    }
    LARGE_INTEGER start, end, frequency;
    QueryPerformanceCounter(&start);
    CallOutcome o = GuardedCall(plugin_->Export(index), args, ats::kExportArgBytes[index],
                                what.c_str(), settings);
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    VerifyGuards(o);
    See(index, what,
        static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
            static_cast<double>(frequency.QuadPart));
    return o;
}

void Harness::See(int index, const std::string& call, double ms) {
    ChildSide::ReclaimUnhandledFilter();
    for (const HandlerRegistration& r : TakeHandlerRegistrations()) {
        const std::string in = r.call.substr(0, r.call.find('('));
        ChildSide::Send(EncodeSeen("exception-handlers", {DescribeRegistration(r),
                                                          {{"handler", PlaceInModule(r.handler)},
                                                           {"export", in.empty() ? "none" : in},
                                                           {"call", r.call}}}));
    }
    if (index < 0) return;
    callMsTotal_ += ms;
    ++callsTimed_;
    Timing& t = timing_[index];
    ++t.calls;
    if (ms <= kFrameAt60HzMs) return;
    ++t.slow;
    if (ms > t.slowestMs) t.slowestMs = ms, t.slowest = call;
}

int Harness::DriveFrames() {
    constexpr int kLeastTimed = 3;
    if (driveFrames_ != 0) return driveFrames_;
    if (callsTimed_ < kLeastTimed) return kUsualDriveFrames;
    const double fit = kDriveBudgetMs / std::max(TypicalCallMs(), 1e-3);
    const int frames = fit >= kUsualDriveFrames ? kUsualDriveFrames : static_cast<int>(fit);
    // A whole number of the drive's parts (Drive.cpp), the fewest allowed or more.
    driveFrames_ = std::max(kLeastDriveFrames, frames / kLeastDriveFrames * kLeastDriveFrames);
    return driveFrames_;
}

void Harness::TellSlowCalls() {
    for (int i = 0; i < ats::kExportCount; ++i) {
        Timing& t = timing_[i];
        if (t.slow > 0) {
            char took[32];
            std::snprintf(took, sizeof took, "%.1f", t.slowestMs);
            ChildSide::Send(EncodeSeen("slow-calls", {t.slowest + " took " + took + " ms",
                                                      {{"export", ats::kExportNames[i]},
                                                       {"call", t.slowest},
                                                       {"ms", took},
                                                       {"slow calls", std::to_string(t.slow)},
                                                       {"calls", std::to_string(t.calls)}}}));
        }
        t = Timing{};
    }
}

void Harness::VerifyGuards(CallOutcome& o) {
    GuardDamage damage;
    bool intact = panel_->Verify(damage) && sound_->Verify(damage);
    for (const auto& old : retired_) intact = intact && old->Verify(damage);
    if (intact) return;
    guardsBroken_ = true;
    // A fault the call met stays its finding; the damage is made good all the same.
    if (o.faulted) return;
    o.faulted = true;
    o.fault = Fault{};
    o.fault.code = EXCEPTION_ACCESS_VIOLATION;
    o.fault.write = true;
    o.fault.dataAddress = damage.address;
    o.fault.found = damage.how;
}

CallOutcome Harness::Int(int index, std::int32_t value) {
    return Call(index, &value,
                std::string(ats::kExportNames[index]) + "(" + std::to_string(value) + ")");
}

CallOutcome Harness::Void(int index) {
    return Call(index, nullptr, std::string(ats::kExportNames[index]) + "()");
}

CallOutcome Harness::Frame(std::int32_t time, float speed, FrameOutput* out) {
    ++frames_;
    if (guardsBroken_) {
        PlanArrays(plan_);
    } else if (plan_.freshPerFrame) {
        MakeArrays();
    }
    std::int32_t* panel = panel_->data();
    std::int32_t* sound = sound_->data();
    for (int k = 0; k < plan_.size; ++k) panel[k] = sound[k] = kMarker;
    ResultArea area;
    for (std::uint32_t& w : area.before) w = kResultCanary;
    for (std::uint32_t& w : area.after) w = kResultCanary;
    std::memset(&area.result, 0, sizeof area.result);
    ElapseArguments args{};
    args.result = &area.result;
    args.vehicle.speed = speed;
    args.vehicle.time = time;
    args.panel = panel;
    args.sound = sound;
    CallOutcome o = Call(kElapse, &args, ElapseText(time, speed));
    // A host that copies the arrays per call frees them once the call is over.
    struct RetireAfter {
        const Harness& h;
        ~RetireAfter() {
            if (!h.plan_.freshPerFrame) return;
            h.panel_->Retire();
            h.sound_->Retire();
        }
    } retire{*this};
    if (out == nullptr || o.faulted || !Has(kElapse)) return o;
    out->command = area.result;
    out->panel.assign(panel, panel + plan_.size);
    out->sound.assign(sound, sound + plan_.size);
#if defined(__x86_64__)
    out->returned = o.r.rax;
#else
    out->returned = o.r.eax;
#endif
    out->expected = reinterpret_cast<std::uintptr_t>(&area.result);
    out->resultOverrun = out->resultUnderrun = -1;
    for (int w = 0; w < kResultCanaryWords; ++w) {
        if (area.after[w] != kResultCanary && out->resultOverrun < 0) out->resultOverrun = w;
        if (area.before[kResultCanaryWords - 1 - w] != kResultCanary && out->resultUnderrun < 0) {
            out->resultUnderrun = w;
        }
    }
    return o;
}

std::uintptr_t Harness::ModuleStart() const {
    return plugin_ ? reinterpret_cast<std::uintptr_t>(plugin_->Module()) : 0;
}

std::uintptr_t Harness::ModuleEnd() const {
    const std::uintptr_t start = ModuleStart();
    if (start == 0) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(start);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(start + dos->e_lfanew);
    return start + nt->OptionalHeader.SizeOfImage;
}

std::string Harness::ArraySlot(const CallOutcome& o) const {
    if (!o.faulted || o.fault.code != EXCEPTION_ACCESS_VIOLATION) return "";
    std::string slot;
    if (panel_->Names(o.fault.dataAddress, slot) || sound_->Names(o.fault.dataAddress, slot)) {
        return slot;
    }
    for (const auto& old : retired_) {
        if (old->Names(o.fault.dataAddress, slot))
            return slot;  // "... of an earlier frame's array"
    }
    return "";
}

std::string Harness::Describe(const CallOutcome& o) const {
    if (o.faulted && o.fault.code == kThreadBlockDamaged)
        return o.call + " " + DescribeFault(o.fault);
    const std::string slot = ArraySlot(o);
    if (!o.fault.found.empty()) {
        // Found after the call: no instruction is known, and no fault stopped the write.
        const std::string hidden =
            " (by a handler of the plug-in's that makes a faulting page accessible and goes on, "
            "so that no fault shows)";
        if (slot.empty()) return o.call + " faulted: " + o.fault.found + hidden;
        return o.call + " wrote " + slot + ", outside the host's " + std::to_string(plan_.size) +
               "-element arrays, and no fault stopped it: " + o.fault.found +
               (o.fault.found.find("accessible") != std::string::npos ? hidden : "");
    }
    if (slot.empty()) return o.call + " faulted: " + DescribeFault(o.fault);
    return o.call + " faulted: access violation " + (o.fault.write ? "writing " : "reading ") +
           slot + " at " + CodeAddress(o.fault.address) + ", outside the host's " +
           std::to_string(plan_.size) + "-element arrays";
}

}  // namespace atshost::validate
