#include "host/hosts/HostProfile.h"

#include <string>

#include "abi/HostRecords.h"

namespace atshost {

namespace {

// openbve passes the time of day in ms, which wraps after 24 days.
constexpr std::int32_t kOpenBveTimeModulus = 2073600000;

}  // namespace

const HostProfile kHostProfiles[] = {
    {
        .name = "bve4",
        .description = "BVE 4, the simulator the interface was made for",
        .start = {ats::kStartServiceBrake, ats::kStartEmergencyBrake, ats::kStartHandlesRemoved},
        .sendsHandlesAfterStart = false,
        .version = VersionCheck::OnRequest,
        .setters = HandleSetters::AsGiven,
        .skipsElapseWithoutTime = false,
        .arrays = Arrays::Kept,
        .horn = {ats::kHornPrimary, ats::kHornSecondary, ats::kHornMusic},
        .callsDispose = true,
        .timeModulus = 0,
        .sendsNoCurrent = false,
        .checksHandles = false,
        .checksSoundValues = false,
        .sounds = SoundRule::EveryFrame,
    },
    {
        .name = "openbve",
        .description = "openBVE, which loads BVE 4 plug-ins through its own adapter",
        .start = {-1, 0, 1},
        .sendsHandlesAfterStart = true,
        .version = VersionCheck::RefuseUnlessExact,
        .setters = HandleSetters::OnlyChanged,
        .skipsElapseWithoutTime = true,
        .arrays = Arrays::Kept,
        .horn = {1, 2, 3},
        .callsDispose = false,
        .timeModulus = kOpenBveTimeModulus,
        .sendsNoCurrent = true,
        .checksHandles = true,
        .checksSoundValues = true,
        .sounds = SoundRule::OnChange,
    },
    {
        .name = "bridge",
        .description = "a 64-bit host forwarding to the 32-bit plug-in in a helper process",
        .start = {ats::kStartServiceBrake, ats::kStartEmergencyBrake, ats::kStartHandlesRemoved},
        .sendsHandlesAfterStart = false,
        .version = VersionCheck::AnsweredByHost,
        .setters = HandleSetters::AsGiven,
        .skipsElapseWithoutTime = false,
        .arrays = Arrays::CopiedPerCall,
        .horn = {ats::kHornPrimary, ats::kHornSecondary, ats::kHornMusic},
        .callsDispose = true,
        .timeModulus = 0,
        .sendsNoCurrent = false,
        .checksHandles = false,
        .checksSoundValues = false,
        .sounds = SoundRule::EveryFrame,
    },
    {
        .name = "multiplexer",
        .description = "a host DLL that chains several plug-ins",
        .start = {ats::kStartServiceBrake, ats::kStartEmergencyBrake, ats::kStartHandlesRemoved},
        .sendsHandlesAfterStart = false,
        .version = VersionCheck::AnsweredByHost,
        .setters = HandleSetters::HeldUntilElapse,
        .skipsElapseWithoutTime = false,
        .arrays = Arrays::Shared,
        .horn = {ats::kHornPrimary, ats::kHornSecondary, ats::kHornMusic},
        .callsDispose = true,
        .timeModulus = 0,
        .sendsNoCurrent = false,
        .checksHandles = false,
        .checksSoundValues = false,
        .sounds = SoundRule::EveryFrame,
    },
};
const int kHostProfileCount = sizeof kHostProfiles / sizeof kHostProfiles[0];

const HostProfile& DefaultHostProfile() { return kHostProfiles[0]; }

const HostProfile* FindHostProfile(std::string_view name) {
    for (const HostProfile& profile : kHostProfiles) {
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

const char* HostProfileNames() {
    static const std::string names = [] {
        std::string list;
        for (int i = 0; i < kHostProfileCount; ++i) {
            if (i > 0) list += i + 1 == kHostProfileCount ? " or " : ", ";
            list += kHostProfiles[i].name;
        }
        return list;
    }();
    return names.c_str();
}

std::int32_t StartValue(const HostProfile& profile, StartWord word) {
    return profile.start[static_cast<int>(word)];
}

std::int32_t HornValue(const HostProfile& profile, HornWord word) {
    return profile.horn[static_cast<int>(word)];
}

std::int32_t ElapseTime(const HostProfile& profile, std::int32_t time) {
    if (profile.timeModulus == 0) return time;
    // The host's clock never reads below 0, so the remainder is taken towards minus infinity.
    const std::int32_t r = time % profile.timeModulus;
    return r < 0 ? r + profile.timeModulus : r;
}

}  // namespace atshost
