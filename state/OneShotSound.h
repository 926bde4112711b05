// A sound command that reaches the host on exactly one frame: a cab function sets it, the frame
// cycle takes it once, and from then on it reads as continue until something sets it again. A
// later setting before that frame replaces an earlier one.
#pragma once

#include <cstdint>

#include "abi/HostRecords.h"

namespace ats {

class OneShotSound {
  public:
    constexpr explicit OneShotSound(std::int32_t command) : command_(command) {}

    // The command for the next frame, replacing one not yet handed out.
    constexpr void Set(std::int32_t command) { command_ = command; }

    // The command for this frame, leaving continue behind.
    constexpr std::int32_t Take() {
        const std::int32_t command = command_;
        command_ = kSoundContinue;
        return command;
    }

    // What the next Take will hand out.
    constexpr std::int32_t Pending() const { return command_; }

    friend bool operator==(const OneShotSound&, const OneShotSound&) = default;

  private:
    std::int32_t command_;
};

}  // namespace ats
