#include "host/hosts/SoundModel.h"

#include <cstdio>
#include <cstring>

#include "host/calls/SameSlots.h"
#include "abi/HostRecords.h"

namespace atshost {

namespace {

// Under the on-change rule, -9999 to 0 loop, at volume (v + 10000) / 10000.
constexpr std::int32_t kQuietestLoop = ats::kSoundStop + 1;

}  // namespace

SoundModel::SoundModel(SoundRule rule, bool hasIgnored, std::int32_t ignored)
    : rule_(rule), hasIgnored_(hasIgnored), ignored_(ignored) {
    if (rule_ == SoundRule::OnChange) repeating_ = 0;
}

bool SoundModel::ActsOnRepeat(int slot) const {
    if (rule_ == SoundRule::OnChange) return false;
    const std::int32_t v = seen_[slot];
    return v == ats::kSoundPlayOnce || (v == ats::kSoundLoop && !looping_[slot]);
}

bool SoundModel::Act(int slot, std::int32_t value, SoundEvent& event) {
    event.slot = static_cast<std::uint16_t>(slot);
    event.volume = 0;
    std::int32_t loopVolume = -1;
    if (value == ats::kSoundLoop) loopVolume = kFullVolume;
    if (rule_ == SoundRule::OnChange && value >= kQuietestLoop && value <= ats::kSoundLoop) {
        loopVolume = value + kFullVolume;
    }
    if (value == ats::kSoundStop) {
        if (!playing_[slot]) return false;
        playing_[slot] = looping_[slot] = false;
        event.action = SoundAction::Stop;
        return true;
    }
    if (loopVolume >= 0) {
        if (looping_[slot] && volume_[slot] == loopVolume) return false;
        event.action = looping_[slot] ? SoundAction::ChangeVolume : SoundAction::StartLoop;
        event.volume = loopVolume;
        playing_[slot] = looping_[slot] = true;
        volume_[slot] = loopVolume;
        return true;
    }
    if (value == ats::kSoundPlayOnce) {
        playing_[slot] = true;
        looping_[slot] = false;
        event.action = SoundAction::PlayOnce;
        if (rule_ == SoundRule::OnChange && !writeBack_[slot]) {
            writeBack_[slot] = true;
            ++writeBackCount_;
        }
        return true;
    }
    if (value == ats::kSoundContinue) return false;
    event.action = SoundAction::NotACommand;
    event.volume = value;
    return true;
}

int SoundModel::ReadSlots(const std::int32_t* sound, SoundEvent* events, Compared compared) {
    // Most frames change nothing the host acts on; they cost one comparison of the arrays, or
    // none where the caller has made it. Without an ignored value, seen_ is what the last Read
    // found, which is how the frame before left the array unless the host wrote back since.
    const bool trusted = compared != Compared::NotCompared && !hasIgnored_ && !wroteBack_;
    const bool same =
        trusted ? compared == Compared::Same : SameSlots<ats::kHostArraySize>(sound, seen_);
    wroteBack_ = false;
    if (same && repeating_ == 0) return 0;
    int n = 0;
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        const std::int32_t v = sound[slot];
        if (hasIgnored_ && v == ignored_) continue;
        if (v == seen_[slot] && !ActsOnRepeat(slot)) continue;
        const bool repeated = ActsOnRepeat(slot);
        seen_[slot] = v;
        if (Act(slot, v, events[n])) ++n;
        repeating_ += static_cast<int>(ActsOnRepeat(slot)) - static_cast<int>(repeated);
    }
    return n;
}

void SoundModel::WriteBackNow(std::int32_t* sound) {
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        if (!writeBack_[slot]) continue;
        writeBack_[slot] = false;
        seen_[slot] = ats::kSoundContinue;
        // A slot that holds the ignored value is not the host's to write: it marks the slot as
        // not yet written on this frame.
        if (!hasIgnored_ || sound[slot] != ignored_) sound[slot] = ats::kSoundContinue;
    }
    writeBackCount_ = 0;
    wroteBack_ = true;
}

int FormatSoundEvent(const SoundEvent& event, char* text, int size) {
    // Volumes print exactly, from integers, so that every build writes the same text.
    auto volume = [&](const char* word) {
        if (event.volume == kFullVolume && event.action == SoundAction::StartLoop) {
            return std::snprintf(text, size, "%s", word);
        }
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", event.volume % kFullVolume);
        int end = 4;
        while (end > 0 && digits[end - 1] == '0') --end;
        digits[end] = '\0';
        return std::snprintf(text, size, "%s %d%s%s", word, event.volume / kFullVolume,
                             end > 0 ? "." : "", digits);
    };
    switch (event.action) {
        case SoundAction::StartLoop:
            return volume("loop");
        case SoundAction::ChangeVolume:
            return volume("volume");
        case SoundAction::PlayOnce:
            return std::snprintf(text, size, "once");
        case SoundAction::Stop:
            return std::snprintf(text, size, "stop");
        case SoundAction::NotACommand:
            return std::snprintf(text, size, "value %ld", static_cast<long>(event.volume));
    }
    return 0;
}

}  // namespace atshost
