// Sections: the observer (loads, the version, a start and its handles, the setters, events
// between frames, frames); reading a recording; the frame intervals.
#include "host/commands/explain/HostBehaviour.h"

#include <algorithm>
#include <bit>

#include "abi/HostRecords.h"
#include "host/recording/LoggingPlugin.h"

namespace atshost {

namespace {

// The order is that of the setters expected after an Initialize: Setter compares a handle with
// stage_ - 1, so reordering these changes which sequence counts as a start's own.
enum Handle { kPower, kBrake, kReverser, kHandleCount };

// The -1 tells Call that the export is no setter, which ends a run of setters.
int HandleOf(int exportIndex) {
    switch (exportIndex) {
        case ats::kSetPower:
            return kPower;
        case ats::kSetBrake:
            return kBrake;
        case ats::kSetReverser:
            return kReverser;
        default:
            return -1;
    }
}

// The kind of event whose order before a frame a host decides; 0 for none.
const char* EventOf(int exportIndex) {
    // Opening and closing share one return because Call compares the pointers, not the text: a
    // door that opens and then closes is one "doors" entry.
    switch (exportIndex) {
        case ats::kDoorOpen:
        case ats::kDoorClose:
            return "doors";
        case ats::kSetSignal:
            return "signal";
        case ats::kSetBeaconData:
            return "beacon";
        default:
            return nullptr;
    }
}

std::string Numbered(const RecordedCall& c, std::uint64_t number) {
    return DescribeCall(c) + ", call " + std::to_string(number);
}

// Slots number the panel first and the sounds after it, so slot ats::kHostArraySize is "sound[0]".
std::string SlotName(int slot) {
    return slot < ats::kHostArraySize ? "panel[" + std::to_string(slot) + "]"
                                      : "sound[" + std::to_string(slot - ats::kHostArraySize) + "]";
}

// ---- The observer ----

class Observer {
  public:
    Observer(HostBehaviour& b, const RecordingReader& reader) : b_(b), reader_(reader) {}

    // Takes the calls in recorded order, one at a time. The helpers below read afterLoad_ and
    // lastWasElapse_ as facts about the previous call, which is why both are updated at the very
    // end.
    void Call(const RecordedCall& c) {
        // session_ starts at -1, so the first call opens a load too and loads.back() below has
        // something to refer to.
        if (c.session != session_) StartLoad(c.session);
        const std::uint64_t number = ++b_.calls;
        LoadFacts& load = b_.loads.back();
        ++load.calls;
        // load.frames is raised later, in Frame, so the first Elapse still gets into the list if
        // there is room.
        if (load.frames == 0 && load.firstCalls.size() < kListedFirstCalls) {
            load.firstCalls.push_back(c.exportIndex == ats::kElapse ? "Elapse" : DescribeCall(c));
        }
        HostBehaviour::Thread& thread = b_.threads[c.thread];
        ++thread.calls;
        thread.exports |= 1u << c.exportIndex;
        if (!c.returned) b_.unreturned.Add(Numbered(c, number));
        if (c.stackMismatch) b_.stackMistakes.Add(Numbered(c, number));

        Version(c, number);
        const int handle = HandleOf(c.exportIndex);
        if (handle >= 0) {
            Setter(c, handle, number);
        } else {
            // EndTriple goes first: it may move setters held after a start into pending_, and
            // EndSetterRun then judges those with the rest.
            EndTriple();
            EndSetterRun(c.exportIndex == ats::kElapse);
        }
        AfterStart(c);
        switch (c.exportIndex) {
            case ats::kInitialize:
                ++b_.starts[c.argument];
                // Set after EndTriple above has put stage_ back to 0 for this same call; the next
                // call may now be SetPower.
                stage_ = 1;
                break;
            case ats::kHornBlow:
                ++b_.horns[c.argument];
                break;
            case ats::kDispose:
                // The one Dispose that answers a refused version is used up here and not counted.
                // Version has already read the flag for this call, so clearing it earlier would
                // report that Dispose as going on after the refusal.
                if (refusalDispose_) {
                    refusalDispose_ = false;
                } else {
                    ++b_.disposes;
                    load.disposed = true;
                }
                break;
            case ats::kElapse:
                Frame(c, number);
                break;
            default:
                break;
        }
        if (const char* event = EventOf(c.exportIndex)) {
            // Repeats in a row are kept once: door, door, signal, door becomes "doors, signal,
            // doors".
            if (events_.empty() || events_.back() != event) events_.push_back(event);
        }
        afterLoad_ = c.exportIndex == ats::kLoad;
        lastWasElapse_ = c.exportIndex == ats::kElapse;
    }

    // To be called once, after the last call was read, when the reader knows how the recording
    // ended. Setters still pending are left unjudged, as no call after them tells whether a frame
    // came next.
    void Finish() {
        EndTriple();
        EndAfterStart();
        if (!b_.loads.empty()) {
            b_.loads.back().end = reader_.end().closed ? LoadEnd::kUnloaded : LoadEnd::kCutShort;
        }
    }

  private:
    void StartLoad(int session) {
        // What the earlier load left open is closed while haveFrame_ and the other flags still
        // describe it. lastSent_ is not cleared below, so a setter is compared across loads.
        EndTriple();
        EndAfterStart();
        if (!b_.loads.empty()) b_.loads.back().end = LoadEnd::kUnloaded;
        session_ = session;
        LoadFacts load;
        load.session = reader_.sessions()[static_cast<std::size_t>(session)];
        b_.loads.push_back(std::move(load));
        // The host's arrays outlive a load of the plug-in: what a frame finds in them is held
        // against what the last frame left, in whichever load.
        haveFrame_ = afterLoad_ = refused_ = refusalDispose_ = false;
        lastWasElapse_ = false;
        std::fill(std::begin(sawHandle_), std::end(sawHandle_), false);
        pending_.clear();
        events_.clear();
        stage_ = 0;
    }

    // GetPluginVersion right after Load, and what a host does after a version it refuses.
    void Version(const RecordedCall& c, std::uint64_t number) {
        if (c.exportIndex == ats::kLoad) ++b_.loadCalls;
        // After a refused version every call is noted except a Dispose while one is still
        // expected. GetPluginVersion itself is not caught, as refused_ is set at the end of this
        // method.
        if (refused_ && !(refusalDispose_ && c.exportIndex == ats::kDispose)) {
            b_.wentOnAfterRefusal.Add(Numbered(c, number));
        }
        if (c.exportIndex != ats::kGetPluginVersion) return;
        if (c.returned) ++b_.versions[c.version];
        if (!afterLoad_) {
            ++b_.versionElsewhere;
            return;
        }
        ++b_.versionAfterLoad;
        if (c.returned && c.version != ats::kInterfaceVersion) refused_ = refusalDispose_ = true;
    }

    // ---- A start and the handles after it ----

    // A setter: part of the three right after an Initialize while they come in order, else one
    // the driver's handle made.
    void Setter(const RecordedCall& c, int handle, std::uint64_t number) {
        // After Initialize stage_ is 1, so SetPower (0) fits and makes it 2, SetBrake (1) makes it
        // 3 and SetReverser (2) makes it 4, past kHandleCount: the start is complete. Its three
        // values go to Sent and not Counted, so they are neither setters of the driver nor
        // repeats, but later setters are compared with them.
        if (stage_ >= 1 && stage_ <= kHandleCount && handle == stage_ - 1) {
            triple_.push_back({c, number});
            if (++stage_ <= kHandleCount) return;
            ++b_.startsWithHandles;
            for (const Held& h : triple_) Sent(HandleOf(h.call.exportIndex), h.call.argument);
            triple_.clear();
            stage_ = 0;
            return;
        }
        // Out of order: the held setters are counted first, then this one, which keeps the
        // recorded order for the repeat test.
        EndTriple();
        Counted(c, handle, number);
    }

    // Setters that began three after a start but did not finish them are the driver's.
    void EndTriple() {
        stage_ = 0;
        std::vector<Held> held;
        held.swap(triple_);
        for (const Held& h : held) Counted(h.call, HandleOf(h.call.exportIndex), h.number);
    }

    void Counted(const RecordedCall& c, int handle, std::uint64_t number) {
        ++b_.setters;
        // Compared before Sent overwrites the value. As lastSent_ starts at 0, a first SetBrake(0)
        // outside a start's three counts as a repeat.
        if (c.argument == lastSent_[handle]) {
            (haveFrame_ ? b_.repeatsLater : b_.repeatsFirst).Add(Numbered(c, number));
        }
        Sent(handle, c.argument);
        pending_.push_back(Numbered(c, number));
    }

    void Sent(int handle, std::int32_t value) {
        lastSent_[handle] = value;
        sawHandle_[handle] = true;
    }

    // The setters since the last other call came just before a frame, or not.
    void EndSetterRun(bool frame) {
        if (!frame) {
            // SetPower, SetBrake, Elapse adds nothing here; SetPower, HornBlow adds the SetPower.
            for (const std::string& s : pending_) b_.notBeforeElapse.Add(s);
        }
        pending_.clear();
    }

    // What came between an Initialize and the next frame (or the next Initialize).
    void AfterStart(const RecordedCall& c) {
        if (c.exportIndex == ats::kElapse || c.exportIndex == ats::kInitialize) {
            EndAfterStart();
            inAfterStart_ = c.exportIndex == ats::kInitialize;
            return;
        }
        if (!inAfterStart_) return;
        constexpr int kMostNamed = 6;
        // The counter goes up on every pass, named or not. Calls 1 to 6 are named, call 7 finds it
        // at 7 and adds ", ...", and from call 8 on the text stays as it is, so long sequences
        // share one key.
        if (afterStartNamed_++ < kMostNamed) {
            afterStart_ +=
                (afterStart_.empty() ? "" : ", ") + std::string(ats::kExportNames[c.exportIndex]);
        } else if (afterStartNamed_ == kMostNamed + 1) {
            afterStart_ += ", ...";
        }
    }

    void EndAfterStart() {
        // The finished text is a map key, so starts followed by the same calls are counted
        // together; "nothing" stands for a start with no call in between.
        if (inAfterStart_) ++b_.afterStarts[afterStart_.empty() ? "nothing" : afterStart_];
        inAfterStart_ = false;
        afterStart_.clear();
        afterStartNamed_ = 0;
    }

    // ---- Frames ----

    void Frame(const RecordedCall& c, std::uint64_t number) {
        LoadFacts& load = b_.loads.back();
        ++b_.frames;
        ++load.frames;
        const std::int32_t time = c.vehicle.time;
        const std::string named = Numbered(c, number);
        // The first frame of a load has no step or interval, since the time and clock before it
        // belong to another load or to none.
        if (!haveFrame_) {
            ++b_.firstFrames;
            if (sawHandle_[kPower] && sawHandle_[kBrake] && sawHandle_[kReverser]) {
                ++b_.firstFramesWithAllThree;
            }
        } else {
            ++b_.steps;
            // Widened first, because the difference of two 32-bit times may not fit in 32 bits.
            const std::int64_t step = static_cast<std::int64_t>(time) - lastTime_;
            if (step == 0) b_.zeroSteps.Add(named);
            if (step < 0) b_.backSteps.Add(named);
            if (step > kLongStepMs) b_.longSteps.Add(named);
            if (step > b_.longestStep) b_.longestStep = static_cast<std::int32_t>(step);
            const double seconds = load.session.SecondsPerClock();
            // Clock ticks to milliseconds: at 0.0000001 seconds a tick, 160000 ticks are 16 ms.
            // This and backToBack grow together, one entry per step, and SplitSteps relies on
            // equal indexes.
            b_.intervalsMs.push_back(
                static_cast<float>(static_cast<double>(c.clock - lastClock_) * seconds * 1000.0));
            b_.backToBack.push_back(lastWasElapse_ && step > 0 ? 1 : 0);
            if (c.arraysMoved) b_.moved.Add(named);
        }
        // Tests the bits and not the number, so a negative zero counts as a current other than 0.
        if (std::bit_cast<std::uint32_t>(c.vehicle.current) != 0) b_.currents.Add(named);
        // The first frame sets both limits; starting from the default 0 would put a 0 in the range
        // that no frame had.
        b_.minTime = b_.haveTime ? std::min(b_.minTime, time) : time;
        b_.maxTime = b_.haveTime ? std::max(b_.maxTime, time) : time;
        b_.haveTime = true;
        // One kind alone has no order to report. The list is emptied either way, so events are not
        // carried over to the next frame.
        if (events_.size() >= 2) {
            std::string order;
            for (const char* e : events_) order += (order.empty() ? "" : ", ") + std::string(e);
            ++b_.eventOrders[order];
        }
        events_.clear();
        HostChanges(c);
        haveFrame_ = true;
        lastTime_ = time;
        lastClock_ = c.clock;
    }

    // What the host changed in its arrays since the last frame left them (zeros at the first).
    void HostChanges(const RecordedCall& c) {
        const std::string frame = "before frame " + std::to_string(b_.frames);
        for (int slot = 0; slot < kRecordedSlots; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            const std::int32_t was = haveAfter_ ? lastAfter_[i] : 0;
            const std::int32_t now = c.before[i];
            const bool sound = slot >= ats::kHostArraySize;
            // A play-once sound has three outcomes: set to continue, it is a write-back and skips
            // the general test; unchanged, it is noted as left; set to something else, it falls
            // through and is listed as a host change.
            if (sound && was == ats::kSoundPlayOnce) {
                if (now == ats::kSoundContinue) {
                    b_.writtenBack.Add(SlotName(slot) + " " + frame);
                    continue;
                }
                if (now == was) b_.leftOnce.Add(SlotName(slot) + " " + frame);
            }
            if (now != was) {
                b_.hostChanges.Add(SlotName(slot) + " from " + std::to_string(was) + " to " +
                                   std::to_string(now) + " " + frame);
            }
        }
        // A call that did not return left no arrays of its own, so those it was given stand in for
        // them.
        lastAfter_ = c.returned ? c.after : c.before;
        haveAfter_ = true;
    }

    // Keeps a copy of the call, since ObserveRecording reads the whole recording into one
    // RecordedCall.
    struct Held {
        RecordedCall call;
        std::uint64_t number;
    };

    HostBehaviour& b_;
    // Held by reference: the reader must outlive the observer, which looks up sessions and the
    // ending in it.
    const RecordingReader& reader_;
    int session_ = -1;
    bool afterLoad_ = false, refused_ = false, refusalDispose_ = false;
    bool lastWasElapse_ = false;
    int stage_ = 0;  // after an Initialize: the setter awaited next, from 1 (SetPower); 0: none
    std::vector<Held> triple_;
    std::int32_t lastSent_[kHandleCount] = {};  // as a host's handles stand at first: 0
    bool sawHandle_[kHandleCount] = {};
    std::vector<std::string> pending_;
    bool inAfterStart_ = false;
    std::string afterStart_;
    int afterStartNamed_ = 0;
    std::vector<const char*> events_;
    // haveFrame_ is cleared for each load, while haveAfter_ stays set, as the arrays are followed
    // across loads.
    bool haveFrame_ = false, haveAfter_ = false;
    std::int32_t lastTime_ = 0;
    std::uint64_t lastClock_ = 0;
    RecordedArrays lastAfter_{};
};

}  // namespace

// ---- Reading a recording ----

bool ObserveRecording(const std::string& path, HostBehaviour& behaviour, std::string& error) {
    // Starts from empty facts, as the observer adds to what it finds. After a failure partway,
    // behaviour holds the calls read so far.
    behaviour = HostBehaviour{};
    RecordingReader reader;
    if (!reader.Open(path, error)) return false;
    Observer observer(behaviour, reader);
    for (RecordedCall call; reader.Next(call);) observer.Call(call);
    // Next also returns false on an error, so the loop's end alone does not mean the recording was
    // read whole.
    if (!reader.error().empty()) return (error = reader.error(), false);
    observer.Finish();
    behaviour.host = reader.host();
    behaviour.end = reader.DescribeEnd();
    // The result is not tested: a host without a readable version resource is still explained,
    // with the reason in versionWhy.
    ReadVersionResource(behaviour.host.versionResource, behaviour.version, behaviour.versionWhy);
    return true;
}

// ---- The frame intervals ----

bool FrameIntervals(const HostBehaviour& b, double& median, double& p99) {
    if (b.intervalsMs.empty()) return false;
    // Works on a copy, because nth_element reorders, and the original must stay in step with
    // backToBack.
    std::vector<float> sorted = b.intervalsMs;
    const auto at = [&](double fraction) {
        // The index is rounded down: of 5 intervals the median is index 2, and the 99th percentile
        // is 0.99 * 4 = 3.96, index 3. With 4 the median is index 1, the lower of the middle two.
        const auto k = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                         sorted.end());
        return static_cast<double>(sorted[k]);
    };
    median = at(0.5);
    p99 = at(0.99);
    return true;
}

std::uint64_t SplitSteps(const HostBehaviour& b) {
    double median = 0, p99 = 0;
    if (!FrameIntervals(b, median, p99)) return 0;
    std::uint64_t split = 0;
    for (std::size_t i = 0; i < b.intervalsMs.size(); ++i) {
        // Adds 1 where both tests hold. With a median of 16 ms, a back-to-back step counts below
        // 1.6 ms.
        split += b.backToBack[i] != 0 && b.intervalsMs[i] < median / 10;
    }
    return split;
}

}  // namespace atshost
