#include "plugin/KeyDispatch.h"

#include "cab/SequencePlayer.h"
#include "cab/SweepIndicator.h"
#include "cab/ThreePhaseTone.h"
#include "cab/TractionInterlock.h"

namespace ats {

namespace {

using KeyOperation = void (*)();

void Nothing() {}

struct KeyRow {
    KeyOperation press;
    KeyOperation release;
};

// One row per key code from 0 to 10, in code order.
constexpr KeyRow kKeyTable[kKeyCodeCount] = {
    {PressNext, ReleaseNext},         // 0: sequence forward
    {StopSequence, ReleaseBack},      // 1: sequence back, silent
    {StopSequence, ReleasePrevious},  // 2: sequence back, playing
    {Nothing, Nothing},               // 3
    {Nothing, Nothing},               // 4
    {Nothing, Nothing},               // 5
    {Nothing, Nothing},               // 6
    {ToggleSweep, Nothing},           // 7: sweep on and off
    {CycleSweepRate, Nothing},        // 8: sweep rate
    {ToggleTraction, Nothing},        // 9: traction switch
    {PressTone, ReleaseTone},         // 10: three-phase tone
};
static_assert(kKeySequenceNext == 0 && kKeySequenceBack == 1 && kKeySequencePrevious == 2 &&
                  kKeySweepSwitch == 7 && kKeySweepRate == 8 && kKeyTractionSwitch == 9 &&
                  kKeyTone == 10,
              "the key table's rows are in key code order");

// Compared unsigned, so negative codes fall outside the table as well.
bool InTable(std::int32_t keyCode) {
    return static_cast<std::uint32_t>(keyCode) < static_cast<std::uint32_t>(kKeyCodeCount);
}

}  // namespace

void PressKey(std::int32_t keyCode) {
    if (!InTable(keyCode)) return;
    kKeyTable[keyCode].press();
}

void ReleaseKey(std::int32_t keyCode) {
    if (!InTable(keyCode)) return;
    kKeyTable[keyCode].release();
}

}  // namespace ats
