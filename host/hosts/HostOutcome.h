// What the host did on a run besides passing the plug-in's answers on: its notes, each on the
// scenario line (and frame) where it happened; refusals, which are results a scenario must expect
// (`expect refused`); invalid marks and other warnings, which a scenario may check (`expect
// invalid`) and which otherwise stand as warnings; and, per sound slot, what the host did with
// the sound and on which frames.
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
// Refusals, invalid marks and warnings listed; the others are counted.
inline constexpr std::size_t kListedHostResults = 20;

struct SoundTally {
    std::uint64_t count = 0;
    std::uint64_t frames[kListedSoundFrames] = {};
};

class HostOutcome {
  public:
    // soundsNamed: the scenario names the slots that have a sound; else every slot has one.
    HostOutcome(const HostProfile& profile, bool chosen, std::string fileName, bool soundsNamed)
        : profile_(&profile),
          chosen_(chosen),
          fileName_(std::move(fileName)),
          soundsNamed_(soundsNamed) {}

    const HostProfile& profile() const { return *profile_; }
    // Whether the profile was chosen (--host or a host statement) rather than left the default.
    bool chosen() const { return chosen_; }

    // Takes the host's notes after a statement's calls, or a frame's (frame 0 for none).
    void Take(ProfiledPlugin& host, int line, std::uint64_t frame);
    void Sounds(const SoundEvent* events, int count, std::uint64_t frame);

    // An `expect refused` or `expect invalid`: empty when it holds, else what is wrong. It
    // covers every refusal or invalid mark before it.
    std::string Check(bool refused);

    // The refusals no expect statement covered, as failures, their number and the first's line.
    const std::vector<std::string>& uncovered() const { return uncovered_; }
    std::uint64_t uncoveredCount() const { return uncoveredCount_; }
    int firstUncoveredLine() const { return firstUncoveredLine_; }
    // The invalid marks no expect statement covered and the host's other warnings, in the order
    // they came (the first kListedHostResults of each), and their number.
    std::vector<std::string> warnings() const;
    std::uint64_t warningCount() const { return warningCount_ + invalidCount_; }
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
    bool soundsNamed_;
    std::map<std::string, std::size_t> infoIndex_;  // into info_, which keeps the order of lines
    std::vector<std::pair<std::string, Info>> info_;
    std::vector<std::string> covered_;  // refusals and marks an expect statement covered
    std::uint64_t coveredCount_ = 0;
    std::vector<std::string> uncovered_;
    std::uint64_t uncoveredCount_ = 0;
    int firstUncoveredLine_ = 0;
    std::vector<std::string> invalid_;  // invalid marks since the last expect invalid
    std::uint64_t invalidCount_ = 0;
    std::vector<std::string> warnings_;  // the host's other warnings
    std::uint64_t warningCount_ = 0;
    bool seen_[2] = {};  // a refusal, an invalid mark
    int refusedLine_ = 0;
    SoundTally tally_[ats::kHostArraySize][kSoundActionCount];
};

}  // namespace atshost
