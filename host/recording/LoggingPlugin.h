// The calls a host makes, logged as a recording holds them: a plug-in between the run loop and
// the real plug-in that notes every call with its arguments, the arrays before and after an
// Elapse, and the result, then compares such lists. What a profile makes of a scenario can so
// be held against what a recording says a simulator made.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/calls/Plugin.h"
#include "host/recording/Recording.h"

namespace atshost {

// Takes each call as it returns, instead of the log keeping it: for runs too long to hold.
using CallSink = std::function<void(const RecordedCall&)>;

class LoggingPlugin final : public Plugin {
  public:
    explicit LoggingPlugin(Plugin& plugin, CallSink sink = nullptr)
        : plugin_(plugin), sink_(std::move(sink)) {}

    // Every call so far, in order, where no sink takes them; a Reload starts a new session, as
    // loading the recorder again does.
    const std::vector<RecordedCall>& calls() const { return calls_; }

    void Load() override;
    void Dispose() override;
    std::int32_t GetPluginVersion() override;
    void SetVehicleSpec(const ats::VehicleSpec& spec) override;
    void Initialize(std::int32_t initialHandlePosition) override;
    ats::HandleCommand Elapse(const ats::VehicleState& vehicle, std::int32_t* panel,
                              std::int32_t* sound) override;
    void SetPower(std::int32_t notch) override;
    void SetBrake(std::int32_t notch) override;
    void SetReverser(std::int32_t position) override;
    void KeyDown(std::int32_t keyCode) override;
    void KeyUp(std::int32_t keyCode) override;
    void HornBlow(std::int32_t horn) override;
    void DoorOpen() override;
    void DoorClose() override;
    void SetSignal(std::int32_t signal) override;
    void SetBeaconData(const ats::BeaconData& beacon) override;
    void Reload() override;

  private:
    RecordedCall& Add(int exportIndex);
    void Int(int exportIndex, std::int32_t value);
    void Done();  // the call returned: to the sink, or kept

    Plugin& plugin_;
    CallSink sink_;
    RecordedCall current_;
    std::vector<RecordedCall> calls_;
    int session_ = 0;
    bool haveElapse_ = false;
    const std::int32_t* lastPanel_ = nullptr;
    const std::int32_t* lastSound_ = nullptr;
};

// A call in a line: "Elapse(time=16, speed=0)", "SetPower(3)", "Load()".
std::string DescribeCall(const RecordedCall& call);

// What two lists of calls are compared on: with kCallsOnly the calls and their arguments (the
// host's side), with kEverything also what came back and the arrays before and after each
// Elapse. Addresses only count as kept or moved; clocks and threads not at all.
enum class CallComparison { kCallsOnly, kEverything };

// How got differs from expected, one call against another ("sound[8] after it: expected 2,
// recorded 1"); empty when they agree.
std::string CallDifference(const RecordedCall& expected, const RecordedCall& got,
                           CallComparison comparison);

// The first difference between expected and got, as a sentence naming the call ("call 12,
// Elapse(time=176, speed=0): sound[8] after it: expected 2, recorded 1"); empty when they agree.
std::string FirstDifference(const std::vector<RecordedCall>& expected,
                            const std::vector<RecordedCall>& got, CallComparison comparison);

}  // namespace atshost
