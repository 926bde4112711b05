#include "host/hosts/SoundModel.h"

#include <cstdio>
#include <cstring>

#include "abi/HostRecords.h"
#include "host/calls/SameSlots.h"

namespace atshost {

namespace {

// Under the on-change rule, -9999 to 0 loop, at volume (v + 10000) / 10000.
constexpr std::int32_t kQuietestLoop = ats::kSoundStop + 1;

}  // namespace

SoundModel::SoundModel(SoundRule rule, const SoundSetup& setup)
    : rule_(rule),
      hasIgnored_(setup.hasIgnored),
      ignored_(setup.ignored),
      defined_(setup.defined),
      first_(rule == SoundRule::OnChange),
      readsAll_(setup.hasIgnored || first_) {
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) repeating_ += ActsOnRepeat(slot);
}

bool SoundModel::ActsOnRepeat(int slot) const {
    if (rule_ == SoundRule::OnChange || !Defined(slot)) return false;
    const std::int32_t v = seen_[slot];
    return v == ats::kSoundPlayOnce || (v == ats::kSoundLoop && !looping_[slot]);
}

bool SoundModel::ActOnLoop(int slot, std::int32_t volume, SoundEvent& event) {
    event.volume = volume;
    // openBVE changes the volume of whatever sound the slot plays, and a sound it played once is
    // taken to play on: its length is not known here.
    if (rule_ == SoundRule::OnChange && playing_[slot] && !looping_[slot]) {
        event.action = SoundAction::OnceVolume;
        volume_[slot] = volume;
        return true;
    }
    if (looping_[slot] && volume_[slot] == volume) return false;
    event.action = looping_[slot] ? SoundAction::ChangeVolume : SoundAction::StartLoop;
    playing_[slot] = looping_[slot] = true;
    volume_[slot] = volume;
    return true;
}

bool SoundModel::Act(int slot, std::int32_t value, SoundEvent& event) {
    event.slot = static_cast<std::uint16_t>(slot);
    event.volume = 0;
    const bool onChange = rule_ == SoundRule::OnChange;
    const bool loop = value == ats::kSoundLoop ||
                      (onChange && value >= kQuietestLoop && value <= ats::kSoundLoop);
    if (value == ats::kSoundContinue) return false;
    if (!loop && value != ats::kSoundStop && value != ats::kSoundPlayOnce) {
        event.action = SoundAction::NotACommand;
        event.volume = value;
        return true;
    }
    // The host sets a 1 back to 2 whether or not the slot has a sound.
    if (value == ats::kSoundPlayOnce && onChange && !writeBack_[slot]) {
        writeBack_[slot] = true;
        ++writeBackCount_;
    }
    if (!Defined(slot)) {
        if (value == ats::kSoundStop) return false;
        event.action = SoundAction::NoSound;
        return true;
    }
    if (value == ats::kSoundStop) {
        if (!playing_[slot]) return false;
        playing_[slot] = looping_[slot] = false;
        event.action = SoundAction::Stop;
        return true;
    }
    if (loop) return ActOnLoop(slot, onChange ? value + kFullVolume : kFullVolume, event);
    // Play once: openBVE starts a new sound, and a loop the slot was playing plays on untracked.
    event.action = onChange && looping_[slot] ? SoundAction::SecondSound : SoundAction::PlayOnce;
    playing_[slot] = true;
    looping_[slot] = false;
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
    const bool first = first_;
    first_ = false;
    readsAll_ = hasIgnored_;
    if (same && repeating_ == 0 && !first) return 0;
    int n = 0;
    for (int slot = 0; slot < ats::kHostArraySize; ++slot) {
        const std::int32_t v = sound[slot];
        if (hasIgnored_ && v == ignored_) continue;
        if (v == seen_[slot] && !ActsOnRepeat(slot)) {
            // The array began at 0, as the host's memory of it did: a 0 now is no change.
            if (first && v == ats::kSoundLoop && Defined(slot)) {
                events[n++] = {static_cast<std::uint16_t>(slot), SoundAction::Unchanged, 0};
            }
            continue;
        }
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
    auto volume = [&](const char* word, const char* after) {
        if (event.volume == kFullVolume && event.action == SoundAction::StartLoop) {
            return std::snprintf(text, size, "%s", word);
        }
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", event.volume % kFullVolume);
        int end = 4;
        while (end > 0 && digits[end - 1] == '0') --end;
        digits[end] = '\0';
        return std::snprintf(text, size, "%s %d%s%s%s", word, event.volume / kFullVolume,
                             end > 0 ? "." : "", digits, after);
    };
    switch (event.action) {
        case SoundAction::StartLoop:
            return volume("loop", "");
        case SoundAction::ChangeVolume:
            return volume("volume", "");
        case SoundAction::OnceVolume:
            return volume("volume", " of once");
        case SoundAction::PlayOnce:
            return std::snprintf(text, size, "once");
        case SoundAction::SecondSound:
            return std::snprintf(text, size, "once, loop plays on");
        case SoundAction::Stop:
            return std::snprintf(text, size, "stop");
        case SoundAction::Unchanged:
            return std::snprintf(text, size, "0 unchanged: no loop");
        case SoundAction::NoSound:
            return std::snprintf(text, size, "no sound");
        case SoundAction::NotACommand:
            return std::snprintf(text, size, "value %ld", static_cast<long>(event.volume));
    }
    return 0;
}

}  // namespace atshost
