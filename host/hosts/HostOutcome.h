// What the host did on a run besides passing the plug-in's answers on: its notes, each on the
// scenario line (and frame) where it happened; refusals and invalid marks, which are results a
// scenario must expect (`expect refused`, `expect invalid`); and, per sound slot, what the host
// did with the sound and on which frames.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/hosts/ProfiledPlugin.h"
#include "host/hosts/SoundModel.h"

namespace atshost {

// Frames listed per slot and action in the summary; the others are counted.
inline constexpr int kListedSoundFrames = 5;
// Refusals and invalid marks listed; the others are counted.
inline constexpr std::size_t kListedHostResults = 20;

struct SoundTally {
    std::uint64_t count = 0;
    std::uint64_t frames[kListedSoundFrames] = {};
};

class HostOutcome {
  public:
    HostOutcome(const HostProfile& profile, bool chosen, std::string fileName)
        : profile_(&profile), chosen_(chosen), fileName_(std::move(fileName)) {}

    const HostProfile& profile() const { return *profile_; }
    // Whether the profile was chosen (--host or a host statement) rather than left the default.
    bool chosen() const { return chosen_; }

    // Takes the host's notes after a statement's calls, or a frame's (frame 0 for none).
    void Take(ProfiledPlugin& host, int line, std::uint64_t frame);
    void Sounds(const SoundEvent* events, int count, std::uint64_t frame);

    // An `expect refused` or `expect invalid`: empty when it holds, else what is wrong. It
    // covers every refusal or invalid mark before it.
    std::string Check(bool refused);

    // The refusals and invalid marks no expect statement covered, as failures, and their number.
    const std::vector<std::string>& uncovered() const { return uncovered_; }
    std::uint64_t uncoveredCount() const { return uncoveredCount_[0] + uncoveredCount_[1]; }
    // The same for refusals alone (refused) or invalid marks alone, with the line of the first.
    std::uint64_t uncoveredCount(bool refused) const { return uncoveredCount_[refused ? 0 : 1]; }
    int firstUncoveredLine(bool refused) const { return firstUncoveredLine_[refused ? 0 : 1]; }
    std::vector<std::string> uncovered(bool refused) const;
    bool refused() const { return refusedLine_ != 0; }
    int refusedLine() const { return refusedLine_; }

    // The host's part of the summary; sound slots the plug-in never changed (soundChanged false)
    // are left out.
    std::string Summary(const bool* soundChanged) const;

  private:
    struct Info {
        std::uint64_t count = 0;
        int firstLine = 0;
        std::uint64_t firstFrame = 0;
    };

    std::string Where(int line, std::uint64_t frame) const;

    const HostProfile* profile_;
    bool chosen_;
    std::string fileName_;
    std::map<std::string, std::size_t> infoIndex_;  // into info_, which keeps the order of lines
    std::vector<std::pair<std::string, Info>> info_;
    std::vector<std::string> covered_;  // refusals and marks an expect statement covered
    std::uint64_t coveredCount_ = 0;
    std::vector<std::string> uncovered_;  // [kind]: those after the last expect of their kind
    std::vector<int> uncoveredKind_;
    std::uint64_t uncoveredCount_[2] = {};  // refused, invalid
    int firstUncoveredLine_[2] = {};
    bool seen_[2] = {};
    int refusedLine_ = 0;
    SoundTally tally_[ats::kHostArraySize][static_cast<int>(SoundAction::NotACommand) + 1];
};

}  // namespace atshost
