// openBVE's train as its host code treats the plug-in's handles: the numbers it sends for the
// brake (by brake system), where a start or a jump puts the driver's handles, and its check of
// the handles Elapse returns, with the brake's delayed changes on which that check depends
// (Plugin.cs, TrainDatParser.cs, TrainBase.cs, Handles.Brake.cs in openBVE's source).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "abi/HostRecords.h"
#include "host/calls/Plugin.h"

namespace atshost {

// The driver's handles as the host last reported them: the brake in SetBrake's numbers.
struct DriverHandles {
    std::int32_t brake = 0;
    std::int32_t power = 0;
    std::int32_t reverser = 0;
};

// .NET's Math.Round of a double, which rounds half to even, as openBVE's notch arithmetic does.
std::int32_t RoundHalfToEven(double x);

class OpenBveTrain {
  public:
    void SetBrake(const TrainBrake& brake) { brake_ = brake; }
    void SetNotches(std::int32_t brakeNotches, std::int32_t powerNotches) {
        brakeNotches_ = brakeNotches;
        powerNotches_ = powerNotches;
    }
    const TrainBrake& brake() const { return brake_; }
    std::int32_t powerNotches() const { return powerNotches_; }

    // SetBrake's number for the emergency brake, the highest a driver's handle sends. Notch
    // arithmetic wraps as openBVE's (C#'s unchecked int) does, for counts no train has.
    std::int32_t Emergency() const;
    // Where a start of mode (Initialize's argument) puts the brake, in SetBrake's numbers, and
    // whether it puts the reverser forward; also sets the brake's own state as the start does.
    struct Start {
        std::int32_t brake;
        bool reverserForward;
    };
    Start Started(std::int32_t mode);
    // Where a jump puts the brake when the emergency brake is off: the highest service notch.
    std::int32_t JumpBrake() const;
    bool IsEmergency(std::int32_t brake) const { return brake == Emergency(); }

    // What openBVE makes of the handles Elapse returned, after it moved the brake's delayed
    // changes on for a frame at time ms: the handles it uses, the faults that mark the plug-in
    // invalid (empty when none), and a brake it took unchecked (empty when none).
    struct Checked {
        ats::HandleCommand used;
        std::string invalid;
        std::string unchecked;
    };
    Checked Check(const ats::HandleCommand& returned, const DriverHandles& driver,
                  std::int32_t time);

  private:
    std::int32_t MaximumNotch() const;
    void MoveBrake(std::int64_t now);
    void AddChange(std::int32_t value, std::int64_t now);
    void CheckBrake(const ats::HandleCommand& returned, const DriverHandles& driver, Checked& out);

    TrainBrake brake_;
    std::int32_t brakeNotches_ = 0;
    std::int32_t powerNotches_ = 0;
    // The brake as openBVE's handle keeps it, in notches: the plug-in's (safety) notch and
    // emergency brake, the notch the train applies, and the changes still on their way to it.
    std::int32_t safetyNotch_ = 0;
    bool safetyEmergency_ = false;
    std::int32_t actualNotch_ = 0;
    struct Change {
        std::int32_t notch;
        std::int64_t due;
    };
    std::deque<Change> changes_;
};

}  // namespace atshost
