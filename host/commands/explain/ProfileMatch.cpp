// Sections: the judges, one per row; the rows; fitting and describing.
#include "host/commands/explain/ProfileMatch.h"

#include <algorithm>
#include <cstdio>

#include "abi/HostRecords.h"

namespace atshost {

namespace {

// Judges a recorded host's behaviour against host profiles and puts the result into words. kRows
// drives it: each row pairs a printed name with a judge, and all judges take the same two
// arguments, so FitProfiles can run every row on each profile, count the verdicts and sort the
// best fit to the front. DescribeFits then prints the verdicts as a table and spells out the match
// and the differences. The judges only read their arguments and keep no state, so no row affects
// another. A fit's verdicts are found by their position in kRows, and DescribeFits relies both on
// that and on the sorting.
std::string Name(const HostProfile& p) { return std::string(p.name); }

// Reads "once" for 1, to stand after a verb or a call. The helper of the same name in
// HostBehaviourText.cpp gives "1 time"; both sit in unnamed namespaces, so they do not clash.
std::string Times(std::uint64_t n) { return n == 1 ? "once" : std::to_string(n) + " times"; }

// "-1, 0 and 1".
std::string Listed(const std::int32_t* values, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        // The separator goes before each value but the first, and the last one gets " and ". With
        // three values, i = 1 takes the comma and i = 2 the word.
        text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + std::to_string(values[i]);
    }
    return text;
}

// The values seen outside the profile's; empty when all are its own.
std::string Outside(const std::map<std::int32_t, std::uint64_t>& seen, const std::int32_t* own,
                    int n, const char* call) {
    std::string text;
    for (const auto& [value, count] : seen) {
        // Skips the values the profile sends itself. With 0 seen twice, 5 seen once and -1, 0 and
        // 1 as the profile's own, the text for HornBlow is "HornBlow(5) once".
        if (std::find(own, own + n, value) != own + n) continue;
        text += (text.empty() ? "" : ", ") + std::string(call) + "(" + std::to_string(value) +
                ") " + Times(count);
    }
    return text;
}

// Of these four verdicts only kSame and kDiffers are counted by FitProfiles. Returning Same for
// weak evidence would therefore lift a profile over its equals, so a judge returns Consistent
// wherever another kind of host could have left the same calls.
Judged Same() { return {Verdict::kSame, {}}; }
Judged Consistent() { return {Verdict::kConsistent, {}}; }
Judged Unseen() { return {Verdict::kUnseen, {}}; }
Judged Differs(std::string why) { return {Verdict::kDiffers, std::move(why)}; }

// ---- The judges ----

Judged StartValues(const HostBehaviour& b, const HostProfile& p) {
    if (b.starts.empty()) return Unseen();
    const std::string outside = Outside(b.starts, p.start, kStartWordCount, "Initialize");
    // One foreign value is enough to differ, but a value of the profile that was not seen is no
    // objection: a recording with nothing but 0 still agrees with a profile of -1, 0 and 1.
    if (outside.empty()) return Same();
    return Differs(outside + "; " + Name(p) + " sends " + Listed(p.start, kStartWordCount) +
                   " for the three start positions");
}

Judged HandlesAfterStart(const HostBehaviour& b, const HostProfile& p) {
    std::uint64_t starts = 0;
    for (const auto& [value, count] : b.starts) starts += count;
    if (starts == 0) return Unseen();
    // starts is above zero here, so this cannot hold merely because both counts are 0.
    const bool all = b.startsWithHandles == starts;
    // This kind of profile sends the handles after every start, so a single start without them
    // differs: 4 of 5 is reported as 1 of 5 not followed.
    if (p.startHandles == StartHandles::PlacedByMode) {
        if (all) return Same();
        return Differs(std::to_string(starts - b.startsWithHandles) + " of " +
                       std::to_string(starts) +
                       " Initialize calls were not followed at once by SetPower, SetBrake and "
                       "SetReverser; " +
                       Name(p) + " sends all three handles after every start");
    }
    // For the other profiles only a full count speaks against them. Of 5 starts, 5 with handles
    // differ, 0 are the same, and 2 are merely consistent, since the setters may have followed
    // those starts by chance.
    if (all) {
        return Differs(
            "every Initialize was followed at once by SetPower, SetBrake and "
            "SetReverser, as a host that sends the handles after a start does");
    }
    return b.startsWithHandles == 0 ? Same() : Consistent();
}

Judged VersionCalls(const HostBehaviour& b, const HostProfile& p) {
    const std::uint64_t asked = b.versionAfterLoad + b.versionElsewhere;
    // Needs at least one Load; otherwise 0 == 0 would say that every load was followed by the
    // question.
    const bool everyLoad = b.loadCalls > 0 && b.versionAfterLoad == b.loadCalls;
    switch (p.version) {
        case VersionCheck::RefuseUnlessExact:
            if (b.loadCalls == 0) return Unseen();
            if (!everyLoad) {
                return Differs(std::to_string(b.loadCalls - b.versionAfterLoad) + " of " +
                               std::to_string(b.loadCalls) +
                               " Load calls were not followed by GetPluginVersion; " + Name(p) +
                               " asks for it right after Load");
            }
            // Looked at only after the question itself was found after each Load. If no version
            // was refused, the count is 0 and the row is the same on the strength of the question
            // alone.
            if (b.wentOnAfterRefusal.count > 0) {
                return Differs("after a version other than 0x20000 the host went on (" +
                               b.wentOnAfterRefusal.first + "); " + Name(p) +
                               " calls Dispose and nothing more");
            }
            return Same();
        case VersionCheck::AnsweredByHost:
            // Any call counts against this profile, whether right after Load or elsewhere. Its
            // evidence is the absence of calls, which needs a Load to mean something.
            if (asked > 0) {
                return Differs("GetPluginVersion was called " + Times(asked) + "; " + Name(p) +
                               " answers it itself");
            }
            return b.loadCalls > 0 ? Same() : Unseen();
        case VersionCheck::OnRequest:
            // A question after every Load looks like a host that checks on its own. Questions
            // after some loads, or at other times, support this profile; none at all leaves it
            // open, as nobody may have asked.
            if (everyLoad) {
                return Differs(
                    "every Load was followed by GetPluginVersion, as a host that "
                    "checks the version does; " +
                    Name(p) + " asks for it only when the driver's side does");
            }
            return asked > 0 ? Same() : Consistent();
    }
    // Each case above returns, so control arrives here only with a value that has no case.
    return Unseen();
}

Judged HandleSetters(const HostBehaviour& b, const HostProfile& p) {
    if (b.setters == 0) return Unseen();
    const std::uint64_t repeats = b.repeatsFirst.count + b.repeatsLater.count;
    // An example from before the first frame is preferred, with the later ones as fallback. It is
    // used only when repeats is above zero, so its text belongs to a call that was counted.
    const Example& repeat = b.repeatsFirst.count > 0 ? b.repeatsFirst : b.repeatsLater;
    switch (p.setters) {
        // This profile is not contradicted by any setter. Repeats that all came before a first
        // frame, with every setter just before a frame, give Consistent, because a host that holds
        // its setters would leave the same calls.
        case HandleSetters::AsGiven:
            // Only a repeat rules out a host that sends a change alone, and only a setter away
            // from a frame (or a repeat after one) one that holds them until the frame.
            return repeats > 0 && (b.notBeforeElapse.count > 0 || b.repeatsLater.count > 0)
                       ? Same()
                       : Consistent();
        case HandleSetters::OnlyChanged:
            if (repeats > 0) {
                return Differs(repeat.first +
                               " repeated the value the plug-in last got of that "
                               "handle (" +
                               Times(repeats) + "); " + Name(p) +
                               " calls a setter only when the handle moved");
            }
            // A setter away from a frame rules out a host that holds them until Elapse, which
            // makes this the better explanation. Without one, either kind could have made the
            // recording.
            return b.notBeforeElapse.count > 0 ? Same() : Consistent();
        case HandleSetters::HeldUntilElapse:
            // The three checks run in turn and the first that fails gives the only reason, even if
            // a later one would fail too.
            if (b.notBeforeElapse.count > 0) {
                return Differs(b.notBeforeElapse.first + " did not come just before a frame (" +
                               Times(b.notBeforeElapse.count) + "); " + Name(p) +
                               " holds the setters until the next Elapse");
            }
            // Only repeats after a first frame count here. Earlier ones are expected, since this
            // profile sends all three handles before the first Elapse whether they moved or not.
            if (b.repeatsLater.count > 0) {
                return Differs(b.repeatsLater.first +
                               " repeated the value the plug-in last got of that handle; " +
                               Name(p) + " sends only the handles that changed");
            }
            if (b.firstFramesWithAllThree < b.firstFrames) {
                return Differs(std::to_string(b.firstFrames - b.firstFramesWithAllThree) + " of " +
                               std::to_string(b.firstFrames) +
                               " loads had a first frame without all three setters before it; " +
                               Name(p) + " sends all three before the first Elapse");
            }
            return Same();
    }
    return Unseen();
}

Judged FramesWithoutTime(const HostBehaviour& b, const HostProfile& p) {
    if (b.steps == 0) return Unseen();
    // Finding no such frame proves nothing, because the clock may simply have moved each time.
    // Once there is one, it contradicts the OpenBve clock and supports the others.
    if (b.zeroSteps.count == 0) return Consistent();
    if (p.frames != FrameClock::OpenBve) return Same();
    return Differs(Times(b.zeroSteps.count) + " a frame came with no time passed (the first: " +
                   b.zeroSteps.first + "); " + Name(p) + " calls no Elapse then");
}

Judged ArraysKept(const HostBehaviour& b, const HostProfile& p) {
    if (b.steps == 0) return Unseen();
    const bool fresh = p.arrays == Arrays::CopiedPerCall;
    // Three cases follow: the arrays moved on none of the steps, on all of them, or on some. Of 99
    // steps, 0 fits a host that keeps its arrays, 99 one that copies them per call, and 5 neither.
    if (b.moved.count == 0) {
        return fresh ? Differs("the arrays stayed at one place on all " + std::to_string(b.steps) +
                               " frames after each load's first; " + Name(p) +
                               " passes fresh ones on every frame")
                     : Same();
    }
    if (b.moved.count == b.steps) {
        return fresh ? Same()
                     : Differs("the arrays moved on every frame; " + Name(p) + " keeps its own");
    }
    // A mixture differs for every profile. It adds one difference to each, so their order stays as
    // it was, but none of them can then match without differences.
    return Differs("the arrays moved on " + std::to_string(b.moved.count) + " of " +
                   std::to_string(b.steps) + " frames (the first: " + b.moved.first + "); " +
                   Name(p) + (fresh ? " passes fresh ones on every frame" : " keeps its own"));
}

Judged HornValues(const HostBehaviour& b, const HostProfile& p) {
    if (b.horns.empty()) return Unseen();
    const std::string outside = Outside(b.horns, p.horn, kHornWordCount, "HornBlow");
    if (outside.empty()) return Same();
    return Differs(outside + "; " + Name(p) + " sends " + Listed(p.horn, kHornWordCount) +
                   " for the three horns");
}

Judged DisposeCalls(const HostBehaviour& b, const HostProfile& p) {
    std::uint64_t without = 0;
    // Adds 1 for each load that was unloaded and not disposed. Loads still in place at the end do
    // not count against the host.
    for (const LoadFacts& l : b.loads) without += l.end == LoadEnd::kUnloaded && !l.disposed;
    if (p.callsDispose) {
        // One Dispose shows that the host knows the call, so unloads without it weaken the verdict
        // to Consistent instead of turning it into a difference.
        if (b.disposes > 0) return without == 0 ? Same() : Consistent();
        if (without == 0) return Unseen();
        return Differs(std::to_string(without) +
                       (without == 1 ? " load was unloaded without Dispose; "
                                     : " loads were unloaded without Dispose; ") +
                       Name(p) + " calls Dispose when it is done with the plug-in");
    }
    if (b.disposes > 0) {
        return Differs("Dispose was called " + Times(b.disposes) + "; " + Name(p) +
                       " never calls it");
    }
    // For a profile without Dispose the evidence is an unload that lacked it. If nothing was
    // unloaded, the missing call says nothing.
    return without > 0 ? Same() : Unseen();
}

Judged TimeRange(const HostBehaviour& b, const HostProfile& p) {
    if (!b.haveTime) return Unseen();
    // A modulus of 0 means that the profile sets no bound to test against.
    if (p.timeModulus == 0) return Consistent();
    // The valid times are 0 up to but not including the modulus: with a modulus of 1000, 999
    // passes and 1000 differs.
    if (b.minTime < 0 || b.maxTime >= p.timeModulus) {
        return Differs("Elapse got times from " + std::to_string(b.minTime) + " to " +
                       std::to_string(b.maxTime) + " ms; " + Name(p) + "'s clock reads 0 to " +
                       std::to_string(p.timeModulus - 1));
    }
    // Staying in range is not counted as Same, because a short recording does so under a host
    // without a bound too.
    return Consistent();
}

Judged Current(const HostBehaviour& b, const HostProfile& p) {
    if (b.frames == 0) return Unseen();
    // Zero throughout is also what a host that does send the current would leave if there was none
    // to report, so it favours no profile.
    if (b.currents.count == 0) return Consistent();
    if (!p.sendsNoCurrent) return Same();
    return Differs("Elapse got a current other than 0 on " + std::to_string(b.currents.count) +
                   " frames (the first: " + b.currents.first + "); " + Name(p) + " sends 0");
}

Judged SoundsRead(const HostBehaviour& b, const HostProfile& p) {
    const std::uint64_t back = b.writtenBack.count, left = b.leftOnce.count;
    if (back == 0 && left == 0) return Unseen();
    const bool writesBack = p.sounds == SoundRule::OnChange;
    // Some sounds set back and others left fit neither rule, so this differs whichever one the
    // profile has; only the ending of the text changes.
    if (back > 0 && left > 0) {
        return Differs("a sound's 1 was set back to 2 " + Times(back) + " and left at 1 " +
                       Times(left) + "; " + Name(p) +
                       (writesBack ? " always sets it back" : " never does"));
    }
    // Exactly one of the two counts is above zero here, so back > 0 alone says what the host did,
    // and equality with the profile's rule is agreement.
    if ((back > 0) == writesBack) return Same();
    return writesBack
               ? Differs("a sound's 1 was left at 1 for the next frame (" + b.leftOnce.first +
                         "); " + Name(p) + " sets it back to 2 once it has played it")
               : Differs("the host set a sound's 1 back to 2 before the next frame (" +
                         b.writtenBack.first + "); " + Name(p) + " leaves the plug-in's values");
}

// What a host makes of an answer (a handle out of range, an unknown sound value) leaves no call.
Judged NotInARecording(const HostBehaviour&, const HostProfile&) { return Unseen(); }

// ---- The rows ----

constexpr ProfileRow kRows[] = {
    {"Initialize values", "start", StartValues},
    {"handles after a start", "startHandles", HandlesAfterStart},
    {"version check", "version", VersionCalls},
    {"handle setters", "setters", HandleSetters},
    {"frames with no time passed", "frames", FramesWithoutTime},
    {"arrays kept or fresh", "arrays", ArraysKept},
    {"horn values", "horn", HornValues},
    {"Dispose", "callsDispose", DisposeCalls},
    {"time range", "timeModulus", TimeRange},
    {"current", "sendsNoCurrent", Current},
    {"handles checked", "handles", NotInARecording},
    {"constant-speed command checked", "constantSpeed", NotInARecording},
    {"sound write-back", "sounds", SoundsRead},
};

// Indexed by Verdict, so the order must follow that enumeration. The legend in DescribeFits
// explains the same four signs and has to change with them.
constexpr const char* kCells[] = {"same", "~", "DIFFERS", "-"};

}  // namespace

// kRows has static storage, so the returned span stays valid for the whole run.
std::span<const ProfileRow> ProfileRows() { return kRows; }

// ---- Fitting and describing ----

std::vector<ProfileFit> FitProfiles(const HostBehaviour& b, std::span<const HostProfile> profiles) {
    std::vector<ProfileFit> fits;
    for (const HostProfile& p : profiles) {
        // The fit keeps a pointer into profiles, not a copy, so the caller's table must outlive
        // the fits.
        ProfileFit fit{&p, {}, 0, 0};
        for (const ProfileRow& row : kRows) {
            fit.rows.push_back(row.judge(b, p));
            // The comparison adds 1 or 0. Consistent and unseen rows enter neither count, so the
            // two need not add up to the number of rows.
            fit.differences += fit.rows.back().verdict == Verdict::kDiffers;
            fit.same += fit.rows.back().verdict == Verdict::kSame;
        }
        fits.push_back(std::move(fit));
    }
    // Fewest differences first, then most rows the same: 0 and 7 comes before 0 and 5, and both
    // before 1 and 9. The stable sort leaves full ties in the order of the table.
    std::stable_sort(fits.begin(), fits.end(), [](const ProfileFit& a, const ProfileFit& b) {
        return a.differences != b.differences ? a.differences < b.differences : a.same > b.same;
    });
    return fits;
}

std::string DescribeFits(const std::vector<ProfileFit>& fits) {
    // Must come first, since front() below is undefined on an empty vector.
    if (fits.empty()) return "no host profile to hold it against\n";
    std::size_t nameWidth = 0;
    for (const ProfileRow& row : kRows)
        nameWidth = std::max(nameWidth, std::string(row.name).size());
    // The table lists the profiles in the table's order, not the fits'.
    std::vector<const ProfileFit*> columns;
    for (const ProfileFit& f : fits) columns.push_back(&f);
    // Compares addresses, which gives the order of the table because all the profiles come from
    // the one span passed to FitProfiles.
    std::sort(columns.begin(), columns.end(),
              [](const ProfileFit* a, const ProfileFit* b) { return a->profile < b->profile; });
    std::string out =
        "\nthe host profiles, row by row (same: the recording shows it; ~: nothing against it; "
        "DIFFERS: see below; -: not seen):\n";
    const auto cell = [](std::string text, std::size_t width) {
        // The larger of the two sizes is taken so that resize pads a short text but does not cut a
        // long one.
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    std::string head = "  " + cell("", nameWidth);
    for (const ProfileFit* f : columns) head += "  " + cell(Name(*f->profile), 8);
    out += head + "\n";
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        std::string text = "  " + cell(kRows[r].name, nameWidth);
        for (const ProfileFit* f : columns) {
            // The same width as the heading has: at least 8, which holds "DIFFERS", or the length
            // of a longer profile name. If one of the two changes, the columns drift apart.
            text += "  " + cell(kCells[static_cast<int>(f->rows[r].verdict)],
                                std::max<std::size_t>(8, f->profile->name.size()));
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    const ProfileFit& best = fits.front();
    const auto counts = [](const ProfileFit& f) {
        return std::to_string(f.same) + " rows the same";
    };
    out += "\n";
    if (best.differences == 0) {
        out += "match: " + Name(*best.profile) + ", with no differences (" + counts(best) + ")\n";
        // Profiles alike in every row a recording shows (bve5 and bve6 play as bve4) tie: a
        // recording cannot tell them apart, and says so.
        std::string alike, fewer;
        // The sorting puts all fits without differences in front, so the loop can stop at the
        // first that has one. The best has the most rows the same, so any other count here is
        // lower and goes to fewer.
        for (std::size_t i = 1; i < fits.size() && fits[i].differences == 0; ++i) {
            std::string& list = fits[i].same == best.same ? alike : fewer;
            list +=
                (list.empty() ? "" : ", ") + Name(*fits[i].profile) + " (" + counts(fits[i]) + ")";
        }
        if (!alike.empty()) {
            out += "as well, on the same rows (a recording cannot tell them apart): " + alike + "\n";
        }
        if (!fewer.empty()) {
            out += "also without differences, on fewer rows the recording shows: " + fewer + "\n";
        }
    } else {
        out += "no profile matches without differences; the closest: " + Name(*best.profile) + "\n";
    }
    // Goes through the fits best first, so the closest profile's differences are read before those
    // of the others. Profiles without differences were named above and are skipped.
    for (const ProfileFit& f : fits) {
        if (f.differences == 0) continue;
        out += Name(*f.profile) + ": " + std::to_string(f.differences) +
               (f.differences == 1 ? " difference" : " differences") + "\n";
        for (std::size_t r = 0; r < std::size(kRows); ++r) {
            if (f.rows[r].verdict != Verdict::kDiffers) continue;
            out += "  " + std::string(kRows[r].name) + ": " + f.rows[r].why + "\n";
        }
    }
    return out;
}

}  // namespace atshost
