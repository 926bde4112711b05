// Sections: notch arithmetic; starts and jumps; the brake's delayed changes; the check of the
// returned handles.
#include "host/hosts/OpenBveTrain.h"

#include <cmath>

namespace atshost {

namespace {

// ---- Notch arithmetic ----

// openBVE's notch sums are C# ints, which wrap.
std::int32_t Plus(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A start places a notched brake at this share of its notches (TrainDatParser.cs:1306-1357).
constexpr double kServiceStartShare = 0.7;

// An automatic air brake's handle, and its emergency brake, in SetBrake's numbers.
constexpr std::int32_t kAirRelease = 0;
constexpr std::int32_t kAirService = 2;
constexpr std::int32_t kAirEmergency = 3;
// Hold-brake trains send 1 for the hold brake; their notches from 2.
constexpr std::int32_t kHoldBrakeValue = 1;

// Initialize's argument for a start with the service brake.
constexpr std::int32_t kServiceStartMode = -1;

// The brake's changes that openBVE's handle keeps: its list has no end, which for a brake that
// never settles would be memory without end; past this many the last change takes the new value.
constexpr std::size_t kMostDelayedChanges = 4096;

}  // namespace

std::int32_t RoundHalfToEven(double x) {
    const double down = std::floor(x);
    const double rest = x - down;
    double r = down;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0)) r = down + 1.0;
    return static_cast<std::int32_t>(r);
}

std::int32_t OpenBveTrain::MaximumNotch() const {
    // With a hold brake the spec counts it as a notch (BrakeNotches = MaximumNotch + 1).
    if (brake_.system == BrakeSystem::HoldBrake) return brakeNotches_ > 0 ? brakeNotches_ - 1 : 0;
    return brakeNotches_;
}

std::int32_t OpenBveTrain::Emergency() const {
    switch (brake_.system) {
        case BrakeSystem::AutomaticAir:
            return kAirEmergency;
        case BrakeSystem::HoldBrake:
            return Plus(MaximumNotch(), 2);
        case BrakeSystem::Notched:
            break;
    }
    return Plus(MaximumNotch(), 1);
}

// ---- Starts and jumps ----

OpenBveTrain::Start OpenBveTrain::Started(std::int32_t mode) {
    const bool service = mode == kServiceStartMode;
    const std::int32_t max = MaximumNotch();
    changes_.clear();
    safetyEmergency_ = !service;
    if (!service) {
        actualNotch_ = max;
        return {Emergency(), false};
    }
    if (brake_.system == BrakeSystem::AutomaticAir) {
        actualNotch_ = kAirService;
        return {kAirService, true};
    }
    const std::int32_t notch = RoundHalfToEven(kServiceStartShare * max);
    actualNotch_ = notch;
    if (brake_.system == BrakeSystem::HoldBrake) return {notch > 0 ? Plus(notch, 1) : 0, true};
    return {notch, true};
}

std::int32_t OpenBveTrain::JumpBrake() const {
    switch (brake_.system) {
        case BrakeSystem::AutomaticAir:
            return kAirService;
        case BrakeSystem::HoldBrake:
            return Plus(MaximumNotch(), 1);
        case BrakeSystem::Notched:
            break;
    }
    return MaximumNotch();
}

// ---- The brake's delayed changes ----

void OpenBveTrain::AddChange(std::int32_t notch, std::int64_t now) {
    if (changes_.size() >= kMostDelayedChanges) {
        changes_.back().notch = notch;
        return;
    }
    changes_.push_back({notch, now + brake_.delayMs});
}

// One Update of openBVE's brake handle: a change towards the plug-in's notch is queued, with the
// brake's delay, and the first that is due is applied.
void OpenBveTrain::MoveBrake(std::int64_t now) {
    const std::int32_t wanted = safetyEmergency_ ? MaximumNotch() : safetyNotch_;
    if (changes_.empty()) {
        if (wanted < actualNotch_) AddChange(Plus(actualNotch_, -1), now);
        if (wanted > actualNotch_) AddChange(Plus(actualNotch_, 1), now);
    } else if (wanted != changes_.back().notch) {
        AddChange(wanted, now);
    }
    if (!changes_.empty() && changes_.front().due <= now) {
        actualNotch_ = changes_.front().notch;
        changes_.pop_front();
    }
}

// ---- The check of the returned handles ----

OpenBveTrain::Checked OpenBveTrain::Check(const ats::HandleCommand& returned,
                                          const DriverHandles& driver, std::int32_t time) {
    Checked out{returned, {}, {}};
    auto invalid = [&](const std::string& what) {
        out.invalid += (out.invalid.empty() ? "" : "; ") + what;
    };
    if (returned.reverser < -1 || returned.reverser > 1) {
        out.used.reverser = driver.reverser;
        invalid("reverser " + std::to_string(returned.reverser) + ", outside -1 to 1");
    }
    if (returned.power < ats::kPowerOff || returned.power > powerNotches_) {
        out.used.power = driver.power;
        invalid("power " + std::to_string(returned.power) + ", outside 0 to " +
                std::to_string(powerNotches_) + " (the vehicle's power notches)");
    }
    if (brake_.system == BrakeSystem::Notched) {
        // The train's own update runs twice on the brake before the plug-in's turn (TrainBase.cs).
        MoveBrake(time);
        MoveBrake(time);
    }
    CheckBrake(returned, driver, out);
    return out;
}

void OpenBveTrain::CheckBrake(const ats::HandleCommand& returned, const DriverHandles& driver,
                              Checked& out) {
    const std::int32_t b = returned.brake;
    const std::int32_t max = MaximumNotch();
    safetyEmergency_ = false;
    auto driverBrake = [&](const std::string& why) {
        out.used.brake = driver.brake;
        out.invalid += (out.invalid.empty() ? "" : "; ") + ("brake " + std::to_string(b) + why);
    };
    switch (brake_.system) {
        case BrakeSystem::AutomaticAir:
            if (b >= kAirRelease && b <= kAirEmergency) {
                safetyEmergency_ = b == kAirEmergency;
                safetyNotch_ = b == kAirEmergency ? kAirService : b;
                return;
            }
            // The plug-in's brake stays as it was, its emergency brake released.
            out.used.brake = safetyNotch_;
            out.invalid += (out.invalid.empty() ? "" : "; ") +
                           ("brake " + std::to_string(b) +
                            ", outside 0 to 3 (release, lap, service, emergency)");
            return;
        case BrakeSystem::HoldBrake:
            if (b == Emergency()) {
                safetyEmergency_ = true;
                safetyNotch_ = max;
            } else if (b >= 2 && b <= Plus(max, 1)) {
                safetyNotch_ = b - 1;
            } else if (b == kHoldBrakeValue || b == 0) {
                safetyNotch_ = 0;
            } else {
                driverBrake(", outside 0 to " + std::to_string(Emergency()));
            }
            return;
        case BrakeSystem::Notched:
            break;
    }
    if (b == Emergency()) {
        safetyEmergency_ = true;
        safetyNotch_ = max;
        return;
    }
    const bool inRange = b >= 0 && b <= max;
    // openBVE's test is (0 <= b && b <= max) | (no delayed change pending), C#'s & binding
    // tighter than |: with none pending, any number is taken (Plugin.cs:463).
    if (inRange || changes_.empty()) {
        safetyNotch_ = b;
        if (!inRange) {
            out.unchecked = "brake " + std::to_string(b) + ", outside 0 to " +
                            std::to_string(Emergency()) +
                            ", taken as it comes: no delayed brake change is pending, and "
                            "openBVE's range test then lets any number through";
        }
        return;
    }
    safetyNotch_ = driver.brake > max ? max : driver.brake;
    driverBrake(", outside 0 to " + std::to_string(Emergency()) +
                ", while a delayed brake change is pending");
}

}  // namespace atshost
