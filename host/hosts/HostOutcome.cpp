/*
 * Collects what the host reported during a run and turns it into text. Take sorts the host's notes
 * by kind into lists and counters, and Sounds tallies the sound events per slot and action. Check
 * moves the pending refusals or invalid marks over to the covered ones, so whatever is still
 * pending at the end is what no expectation claimed. It covers everything taken so far, so calls
 * must come in the order of the run. Each list of notes is capped while its counter goes on, and
 * Summary and warnings only read the result.
 */
#include "host/hosts/HostOutcome.h"

#include <algorithm>

namespace atshost {

namespace {

// Indexes seen_, which has exactly two elements.
enum Result { kRefused, kInvalid };

// Indexed by the numeric value of a sound action, so the order here must follow that enumeration.
// A missing entry would be a null pointer, which Summary would append as text.
constexpr const char* kActionWords[kSoundActionCount] = {
    "started looping",
    "played once",
    "stopped",
    "changed volume",
    "not a sound command",
    "started nothing with the first frame's 0 (no change from the array's start)",
    "had no sound to play (no name sound line gives the slot one)",
    "set the volume of the sound played once, starting no loop",
    "played once over the loop, which plays on",
};

}  // namespace

std::string HostOutcome::Where(int line, std::uint64_t frame) const {
    std::string where = fileName_ + ":" + std::to_string(line) + ": ";
    if (frame != 0) where += "frame " + std::to_string(frame) + ": ";
    return where;
}

void HostOutcome::Take(ProfiledPlugin& host, int line, std::uint64_t frame) {
    for (HostNote& note : host.TakeNotes()) {
        switch (note.kind) {
            case HostNoteKind::Info: {
                // The index stored is the place a new text is about to take at the end of info_. A
                // repeated text finds its old place, so it only raises the count and keeps its
                // first line and frame.
                const auto [at, added] = infoIndex_.try_emplace(note.text, info_.size());
                if (added) info_.emplace_back(note.text, Info{});
                Info& info = info_[at->second].second;
                if (info.count++ == 0) {
                    info.firstLine = line;
                    info.firstFrame = frame;
                }
                break;
            }
            case HostNoteKind::Refused:
                // Check does not reset this line, unlike firstUncoveredLine_: refused() stays true
                // after an expectation has covered the refusal.
                if (refusedLine_ == 0) refusedLine_ = line;
                seen_[kRefused] = true;
                if (uncoveredCount_++ == 0) firstUncoveredLine_ = line;
                if (uncovered_.size() < kListedHostResults) {
                    uncovered_.push_back(Where(line, frame) + note.text);
                }
                break;
            case HostNoteKind::Invalid:
                seen_[kInvalid] = true;
                if (invalid_.size() < kListedHostResults) {
                    invalid_.push_back(Where(line, frame) + note.text);
                }
                ++invalidCount_;
                break;
            case HostNoteKind::Warning:
                if (warnings_.size() < kListedHostResults) {
                    warnings_.push_back(Where(line, frame) + note.text);
                }
                ++warningCount_;
                break;
        }
    }
}

void HostOutcome::Sounds(const SoundEvent* events, int count, std::uint64_t frame) {
    for (int i = 0; i < count; ++i) {
        SoundTally& t = tally_[events[i].slot][static_cast<int>(events[i].action)];
        // Only the first kListedSoundFrames frames are stored, but the count goes on so that
        // Summary can say how many more there were.
        if (t.count < kListedSoundFrames) t.frames[t.count] = frame;
        ++t.count;
    }
}

std::string HostOutcome::Check(bool refused) {
    const int kind = refused ? kRefused : kInvalid;
    // seen_ is not cleared by a check, so a second expectation of the same kind holds even if
    // nothing new came in between.
    if (!seen_[kind]) {
        return std::string("expected ") + (refused ? "refused" : "invalid") + ", but " +
               std::string(profile_->name) + " " +
               (refused ? "did not refuse the plug-in" : "has not marked the plug-in invalid");
    }
    std::vector<std::string>& those = refused ? uncovered_ : invalid_;
    // The full count moves, not the length of the capped list. With 25 refusals pending,
    // uncovered_ holds 20; covered_ takes those, coveredCount_ becomes 25, and Summary adds "and 5
    // more, expected".
    coveredCount_ += refused ? uncoveredCount_ : invalidCount_;
    (refused ? uncoveredCount_ : invalidCount_) = 0;
    if (refused) firstUncoveredLine_ = 0;
    for (std::string& text : those) {
        if (covered_.size() < kListedHostResults) covered_.push_back(std::move(text));
    }
    those.clear();
    return {};
}

std::vector<std::string> HostOutcome::warnings() const {
    std::vector<std::string> all = warnings_;
    all.insert(all.end(), invalid_.begin(), invalid_.end());
    return all;
}

std::string HostOutcome::Summary(const bool* soundChanged) const {
    std::string out;
    if (chosen_) {
        out += "host: " + std::string(profile_->name) + ", " + std::string(profile_->description) +
               "\n";
        for (const std::string& c : covered_) out += "  " + c + " (expected)\n";
        if (coveredCount_ > covered_.size()) {
            out += "  and " + std::to_string(coveredCount_ - covered_.size()) + " more, expected\n";
        }
        for (const auto& [text, info] : info_) {
            out += "  " + Where(info.firstLine, info.firstFrame) + text;
            if (info.count > 1) out += " (" + std::to_string(info.count) + " times from here)";
            out += "\n";
        }
    }

    // One line per slot; neighbouring slots with the same record share it, as a sequence does.
    auto record = [&](int slot) {
        std::string text;
        for (int a = 0; a < kSoundActionCount; ++a) {
            const SoundTally& t = tally_[slot][a];
            if (t.count == 0) continue;
            if (!text.empty()) text += "; ";
            text += kActionWords[a];
            text += t.count == 1 ? " on frame " : " on frames ";
            const std::uint64_t listed = std::min<std::uint64_t>(t.count, kListedSoundFrames);
            for (std::uint64_t i = 0; i < listed; ++i) {
                text += (i ? ", " : "") + std::to_string(t.frames[i]);
            }
            if (t.count > listed) text += " and " + std::to_string(t.count - listed) + " more";
        }
        return text;
    };
    std::string sounds;
    // Each pass handles a run of equal slots and goes on after its last one. If slots 3, 4 and 5
    // changed and have the same record, the line reads "sound[3] to sound[5]" and slot 6 is next.
    // An unchanged slot ends a run, and an empty record prints nothing.
    for (int slot = 0; slot < ats::kHostArraySize;) {
        const std::string text = soundChanged[slot] ? record(slot) : std::string();
        int last = slot;
        while (!text.empty() && last + 1 < ats::kHostArraySize && soundChanged[last + 1] &&
               record(last + 1) == text) {
            ++last;
        }
        if (!text.empty()) {
            sounds += "  sound[" + std::to_string(slot) + "]";
            if (last > slot) sounds += " to sound[" + std::to_string(last) + "]";
            sounds += ": " + text + "\n";
        }
        slot = last + 1;
    }
    if (!sounds.empty()) {
        out += "what " + std::string(profile_->name) + " did with the sounds" +
               (soundsNamed_ ? ""
                             : " (every slot taken to have a sound: no name sound line says "
                               "which do)") +
               ":\n" + sounds;
    }
    return out;
}

}  // namespace atshost
