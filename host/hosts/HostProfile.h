// The simulators that load BVE 4 ATS plug-ins, and how each of them calls one. A profile is one
// row of data that the run loop consults; the loop itself is the same for every host.
#pragma once

#include <cstdint>
#include <string_view>

namespace atshost {

// What the host does with the plug-in's version.
enum class VersionCheck : std::uint8_t {
    OnRequest,          // asked only when the scenario says `version`
    RefuseUnlessExact,  // asked right after Load; anything but the interface version is refused
    AnsweredByHost,     // the host answers for the plug-in, which is never asked
};

// When the driver's handle moves reach SetPower, SetBrake and SetReverser.
enum class HandleSetters : std::uint8_t {
    AsGiven,          // every one, at once
    OnlyChanged,      // only a value that differs from the driver's handle as it stood
    HeldUntilElapse,  // held, and sent before the next Elapse if the plug-in last got another
};

// The panel and sound arrays that Elapse receives.
enum class Arrays : std::uint8_t {
    Kept,           // the host's own, kept across frames
    CopiedPerCall,  // fresh arrays for every call, the host's values copied in and out
    Shared,         // kept, and shared by the plug-ins the host chains
};

// How the host reads the sound array after a frame.
enum class SoundRule : std::uint8_t {
    EveryFrame,  // every slot on every frame: -10000 stop, 0 loop, 1 play once, 2 continue
    OnChange,    // a slot only when its value changed: -10000 stop, -9999 to 0 loop at volume
                 // (v + 10000) / 10000, 1 play once and set back to 2 by the host, 2 continue
};

// The words of a scenario that name the simulator's meaning; each host sends its own number.
enum class StartWord : std::uint8_t { Service, Emergency, Removed };
enum class HornWord : std::uint8_t { Primary, Secondary, Music };
inline constexpr int kStartWordCount = 3;
inline constexpr int kHornWordCount = 3;

struct HostProfile {
    std::string_view name;
    std::string_view description;
    std::int32_t start[kStartWordCount];  // Initialize's argument for each start word
    bool sendsHandlesAfterStart;          // SetPower, SetBrake, SetReverser right after it
    VersionCheck version;
    HandleSetters setters;
    bool skipsElapseWithoutTime;  // no Elapse when the time equals the last frame's
    Arrays arrays;
    std::int32_t horn[kHornWordCount];  // HornBlow's argument for each horn word
    bool callsDispose;
    std::int32_t timeModulus;  // the time Elapse gets is taken modulo this; 0: as given
    bool sendsNoCurrent;       // Elapse always gets a current of 0
    bool checksHandles;  // a returned brake or power out of the vehicle's range marks it invalid
    bool checksSoundValues;  // a sound value no command knows marks the plug-in invalid
    SoundRule sounds;
};

// The profiles atshost knows, the first being the default.
extern const HostProfile kHostProfiles[];
extern const int kHostProfileCount;

// The host a scenario is played as when none is chosen: BVE 4.
const HostProfile& DefaultHostProfile();

// The profile of that name, or null.
const HostProfile* FindHostProfile(std::string_view name);

// "bve4, openbve, bridge or multiplexer", for messages that list the names.
const char* HostProfileNames();

// A start or horn word as this host sends it.
std::int32_t StartValue(const HostProfile& profile, StartWord word);
std::int32_t HornValue(const HostProfile& profile, HornWord word);

// The time this host passes to Elapse for a frame at time ms of the scenario.
std::int32_t ElapseTime(const HostProfile& profile, std::int32_t time);

// Whether this host calls Elapse with the state and arrays as it gets them and takes the answer
// as it is. A field added to HostProfile that changes the call or its answer belongs here too.
constexpr bool CallsElapseAsGiven(const HostProfile& profile) {
    return !profile.skipsElapseWithoutTime && profile.setters != HandleSetters::HeldUntilElapse &&
           profile.timeModulus == 0 && !profile.sendsNoCurrent &&
           profile.arrays != Arrays::CopiedPerCall && !profile.checksHandles;
}

}  // namespace atshost
