#include "plugin/KeyDispatch.h"

#include "cab/SequencePlayer.h"
#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"
#include "state/PluginState.h"

namespace ats {

namespace {

using KeyOperation = void (*)();

void Nothing() {}

// One operation per key code from 0 to 10, in code order, for the press and for the release.
constexpr KeyOperation kPressOperations[kKeyCodeCount] = {
    PressNext,       // 0: sequence forward
    StopSequence,    // 1: sequence back, silent
    StopSequence,    // 2: sequence back, playing
    Nothing,         // 3
    Nothing,         // 4
    Nothing,         // 5
    Nothing,         // 6
    ToggleSweep,     // 7: sweep on and off
    CycleSweepRate,  // 8: sweep rate
    ToggleTraction,  // 9: traction switch
    PressTone,       // 10: three-phase tone
};
constexpr KeyOperation kReleaseOperations[kKeyCodeCount] = {
    ReleaseNext,      // 0: sequence forward
    ReleaseBack,      // 1: sequence back, silent
    ReleasePrevious,  // 2: sequence back, playing
    Nothing,          // 3
    Nothing,          // 4
    Nothing,          // 5
    Nothing,          // 6
    Nothing,          // 7
    Nothing,          // 8
    Nothing,          // 9
    ReleaseTone,      // 10: three-phase tone
};
static_assert(kKeySequenceNext == 0 && kKeySequenceBack == 1 && kKeySequencePrevious == 2 &&
                  kKeySweepSwitch == 7 && kKeySweepRate == 8 && kKeyTractionSwitch == 9 &&
                  kKeyTone == 10,
              "the key tables are in key code order");

// The key codes whose press or release operation may set sound commands, one bit a code: the
// dispatch opens the run of one-shot commands for them first (state/OneShotSounds.h).
constexpr std::uint32_t KeyBit(std::int32_t keyCode) { return 1u << keyCode; }
constexpr std::uint32_t kPressSetsSounds = KeyBit(kKeySequenceNext) | KeyBit(kKeySequenceBack) |
                                           KeyBit(kKeySequencePrevious) |
                                           KeyBit(kKeyTractionSwitch) | KeyBit(kKeyTone);
constexpr std::uint32_t kReleaseSetsSounds = KeyBit(kKeySequenceNext) | KeyBit(kKeySequenceBack) |
                                             KeyBit(kKeySequencePrevious) | KeyBit(kKeyTone);

// The operation of keyCode in the press or release table, after opening the run of one-shot
// commands for one that may set sound commands; nothing for a code outside the tables (compared
// unsigned, so negative codes fall outside as well). Out of line, so that the press and the
// release share one copy.
[[gnu::noinline]] void Run(std::int32_t keyCode, std::uint32_t setsSounds,
                           const KeyOperation* operations) {
    if (static_cast<std::uint32_t>(keyCode) >= static_cast<std::uint32_t>(kKeyCodeCount)) return;
    if ((setsSounds & KeyBit(keyCode)) != 0) pluginState.sounds.Open();
    operations[keyCode]();
}

}  // namespace

void PressKey(std::int32_t keyCode) { Run(keyCode, kPressSetsSounds, kPressOperations); }

void ReleaseKey(std::int32_t keyCode) { Run(keyCode, kReleaseSetsSounds, kReleaseOperations); }

}  // namespace ats
