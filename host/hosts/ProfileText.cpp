// Sections: each behaviour in words; sources; one profile explained; the table of every profile.
#include "host/hosts/ProfileText.h"

#include <vector>

#include "abi/HostRecords.h"

namespace atshost {

namespace {

std::string Number(std::int32_t v) { return std::to_string(v); }

// ---- Each behaviour in words ----

std::string StartWords(const HostProfile& p) {
    // The three numbers are taken by position: `start[0]` is service, `start[1]` emergency and
    // `start[2]` removed. With values 1, 0 and 2 the text reads "`Initialize` 1 service, 0
    // emergency, 2 removed", so a reordered array would still print, only with the wrong labels.
    std::string text = "`Initialize` " + Number(p.start[0]) + " service, " + Number(p.start[1]) +
                       " emergency, " + Number(p.start[2]) + " removed";
    // `defaultStart` means something only when this flag is set; without the clause a reader of
    // the table sees that the profile claims nothing about a route that sets no start.
    if (p.knowsDefaultStart) {
        text += "; a route that sets no start gives " + Number(p.defaultStart);
    }
    return text;
}

// The figures here are fixed words, not taken from constants. They describe what
// `ProfiledPlugin::PlanFrame` does with `kPieceMs`, `kLongestPieceMs` and `kMostElapsePerFrame`,
// so a change to one of those needs the same change in this sentence.
std::string Frames(const HostProfile& p) {
    if (p.frames == FrameClock::EveryFrame) return "every `frame`";
    return "none on the first frame after loading, none when no time passed; a step over 0.5 s "
           "in min(round(step / 0.5 s), 2) pieces, each an `Elapse` (so one up to 0.75 s); none "
           "for a piece over 1000 s";
}

// Has no default case, so a compiler that checks switches over enums can point out a new
// enumerator without words. The empty string at the end is reached only by a value that matches no
// case.
std::string ArraysText(const HostProfile& p) {
    switch (p.arrays) {
        case Arrays::Kept: {
            std::string text = p.helperProcess ? "256 each, kept at one address in the helper"
                                               : "256 each, kept at one address";
            // The reset of a 1 to 2 is told only for kept arrays, and who does it depends on
            // `helperProcess`. Under the other two array rules an `OnChange` profile gets no such
            // clause.
            if (p.sounds == SoundRule::OnChange) {
                text += p.helperProcess ? "; the helper sets every 1 back to 2 after the frame"
                                        : "; a 1 the host acted on is set back to 2";
            }
            return text;
        }
        case Arrays::CopiedPerCall:
            return "fresh arrays for every `Elapse`, the values copied in and out (an address "
                   "the plug-in keeps goes stale)";
        case Arrays::Shared:
            return "kept, shared by the chained plug-ins";
    }
    return {};
}

// Whatever is not `EveryFrame` is described as acting on changes, so a third sound rule would need
// its own branch. The volume formula in the second text runs from -9999, giving 0.0001, over
// -5000, giving 0.5, to 0, giving 1.
std::string Sounds(const HostProfile& p) {
    if (p.sounds == SoundRule::EveryFrame) {
        return "every slot read on every frame: -10000 stops, 0 loops, 1 plays once, 2 continues";
    }
    return "a slot acted on only when its value changed, so the first frame's 0 starts nothing: "
           "-10000 stops, -9999 to 0 loop at volume (v + 10000) / 10000 or set the volume of "
           "what plays (a sound played once too), 1 plays a new sound once (a loop plays on)";
}

// N is the number of service brake notches here, so N + 1 is the emergency brake and the check
// concerns values beyond it. The words describe what `ProfiledPlugin::CheckAnswer` gets from the
// train's check.
std::string ReturnedHandles(const HostProfile& p) {
    if (p.handles == HandleCheck::None) return "used as they come";
    return "per handle: a reverser outside -1 to 1 or a power outside 0 to the power notches is "
           "the driver's; a brake past N + 1 too, but on a notched brake only while a delayed "
           "brake change is pending (else any number is taken: the order of openBVE's test); "
           "that marks the plug-in invalid, which only its debug overlay shows";
}

// The last two cases accept the same commands and differ only in what an unknown one leaves
// behind, which is also where `ProfiledPlugin::CheckConstantSpeed` splits them.
std::string ConstantSpeed(const HostProfile& p) {
    switch (p.constantSpeed) {
        case ConstantSpeedCheck::None:
            return "passed on as it comes";
        case ConstantSpeedCheck::Ignored:
            return "0 keep, 1 on, 2 off; any other ignored (its invalid mark is cleared in the "
                   "same frame)";
        case ConstantSpeedCheck::LoggedOnce:
            return "0 keep, 1 on, 2 off; any other ignored, with a line in the helper's console "
                   "until a known one comes";
    }
    return {};
}

// `FaultConsequence` below switches over the same outcomes to end an error message. A new outcome
// needs words in both, and the unknown case differs on purpose of use: a table cell has to say
// something, a message clause may be empty.
std::string Faults(const HostProfile& p) {
    switch (p.faults) {
        case FaultOutcome::Unknown:
            return "not known";
        case FaultOutcome::InProcess:
            return "a fault in openBVE's own process: no guard is around the call, and what the "
                   ".NET runtime then does its code does not say";
        case FaultOutcome::HelperUnloads:
            return "the helper dies: openBVE stops the plug-in's sounds, unloads it and the train "
                   "runs on with the driver's handles, with an in-game message";
    }
    return {};
}

}  // namespace

// Picks the words for one behaviour, from a helper where they depend on several fields.
// Explanations and table cells both come from here, and `TableOfHosts` compares these strings to
// find cells that say the same, so two profiles that behave alike must get exactly equal text.
std::string Describe(const HostProfile& p, Behaviour b) {
    switch (b) {
        case Behaviour::StartWords:
            return StartWords(p);
        case Behaviour::StartHandles:
            if (p.startHandles == StartHandles::None) return "nothing";
            return "the handles placed for the start (`Initialize` -1: the brake at round(0.7 "
                   "N), half to even, an air brake's at service, the reverser forward; else the "
                   "emergency brake), then `SetPower`, `SetBrake`, `SetReverser` always";
        case Behaviour::Version:
            switch (p.version) {
                case VersionCheck::OnRequest:
                    return "none (`version` asks the plug-in)";
                case VersionCheck::RefuseUnlessExact:
                    // The first piece is made a `std::string` because two plain character pointers
                    // cannot be joined with +; the choice that follows yields such a pointer.
                    return std::string("`GetPluginVersion` right after `Load`") +
                           (p.helperProcess ? ", by the helper" : "") +
                           "; anything but 0x20000: `Dispose`, the plug-in unloaded and the "
                           "built-in safety system used";
                case VersionCheck::AnsweredByHost:
                    return "answered by the host; the plug-in is never asked";
            }
            // Reached only when the version matches none of the inner cases; control then falls to
            // the empty string at the end and not into the words for the setters.
            break;
        case Behaviour::Setters:
            switch (p.setters) {
                case HandleSetters::AsGiven:
                    return "as the scenario says";
                case HandleSetters::OnlyChanged:
                    return "only when the handle moved";
                case HandleSetters::HeldUntilElapse:
                    return "held, and sent just before the next `Elapse` if it differs from what "
                           "the plug-in last got (all three before the first, 0 for a handle "
                           "never moved)";
            }
            break;
        case Behaviour::Jump:
            if (p.jump == JumpRule::LikeStart) return "as a start: `Initialize` with its value";
            return "`Initialize` alone, then `SetBrake` to the highest service notch (unless the "
                   "emergency brake is on) and `SetPower(0)` where they moved; never the "
                   "reverser; the clock then reads T, earlier or later";
        case Behaviour::Frames:
            return Frames(p);
        case Behaviour::TimeAndCurrent:
            // "As given" needs both to hold: no modulus and the current passed on. The other
            // sentence describes both changes together, so it fits a profile that makes both. Its
            // "24 days" is fixed text beside a number from the profile, and a different modulus
            // would need different words.
            if (p.timeModulus == 0 && !p.sendsNoCurrent) return "as given";
            return "the time modulo " + Number(p.timeModulus) + " (24 days), the current 0";
        case Behaviour::Arrays:
            return ArraysText(p);
        case Behaviour::Horn:
            return "`HornBlow` " + Number(p.horn[0]) + ", " + Number(p.horn[1]) + ", " +
                   Number(p.horn[2]);
        case Behaviour::Dispose:
            return p.callsDispose ? "`Dispose`" : "never called (the plug-in is only unloaded)";
        case Behaviour::ReturnedHandles:
            return ReturnedHandles(p);
        case Behaviour::ConstantSpeed:
            return ConstantSpeed(p);
        case Behaviour::Sounds:
            return Sounds(p);
        case Behaviour::SoundSlots:
            // Does not look at the profile: the rule about slots is worded the same for every
            // host.
            return "only a slot with a sound does anything: the `name sound` lines give them "
                   "(none: every slot)";
        case Behaviour::Signal:
            return p.signals == SignalRule::AsGiven
                       ? "every `signal`"
                       : "the first always, then only when the current section's aspect changes";
        case Behaviour::EventOrder:
            return p.events == EventOrder::AsGiven
                       ? "where the scenario states them"
                       : "at the next frame it plays, just before `Elapse`: beacons, then the "
                         "doors, then the signal";
        case Behaviour::Doors:
            return p.doors == DoorRule::AsGiven
                       ? "every `door`"
                       : "only when the doors go from closed to open or back; they start closed";
        case Behaviour::MissingExports:
            return p.missingExports == MissingExports::Refused
                       ? "not played"
                       : "a missing export is a call that does nothing (`Elapse`: the driver's "
                         "handles; `GetPluginVersion`: 0, refused), a warning each";
        case Behaviour::Faults:
            return Faults(p);
    }
    return {};
}

// ---- Sources ----

std::string SourceText(const Source& s) {
    // The kind becomes the prefix and `where` follows unchanged, also for an unverified source,
    // whose `where` tells why. `Cell` makes its own shorter form for the table.
    switch (s.kind) {
        case SourceKind::Code:
            return "code: " + std::string(s.where);
        case SourceKind::Docs:
            return "docs: " + std::string(s.where);
        case SourceKind::Unverified:
            return "unverified: " + std::string(s.where);
    }
    return {};
}

// ---- One profile explained ----

std::string ExplainProfile(const HostProfile& p) {
    std::string out = std::string(p.name) + ": " + std::string(p.description) + "\n";
    out += "based on " + std::string(p.basedOn) + "\n";
    // Remembers whether at least one row rests on code. Only then does the list of files and the
    // commit at the end have anything to explain.
    bool cites = false;
    for (const BehaviourRow& row : kBehaviours) {
        // Looked up per behaviour, not per profile, because one profile can mix code, documents
        // and unverified rows.
        const Source& source = p.SourceOf(row.behaviour);
        cites = cites || source.kind == SourceKind::Code;
        out += "\n" + std::string(row.title) + "\n  " + Describe(p, row.behaviour) + "\n  " +
               SourceText(source) + "\n";
    }
    if (cites) {
        out += "\ncode: openBVE's source, " + std::string(kOpenBveRepository) + " at commit " +
               std::string(kOpenBveCommit) + ", lines as there:\n";
        for (int i = 0; i < kOpenBveFileCount; ++i) {
            out += "  " + std::string(kOpenBveFiles[i].name) + "  " +
                   std::string(kOpenBveFiles[i].path) + "\n";
        }
    }
    return out;
}

// ---- The table of every profile ----

namespace {

// The cell must begin with exactly what `Describe` returns: `TableOfHosts` cuts that many
// characters off the front to keep only the source. Anything put before the description would
// break that cut.
std::string Cell(const HostProfile& p, Behaviour b) {
    const Source& s = p.SourceOf(b);
    // An unverified source loses its `where` here, so two unverified cells with the same
    // description are equal even if their reasons differ.
    std::string source = s.kind == SourceKind::Code   ? "*code:* " + std::string(s.where)
                         : s.kind == SourceKind::Docs ? "*docs:* " + std::string(s.where)
                                                      : "*unverified*";
    return Describe(p, b) + "<br>" + source;
}

// Compares whole cells, so profiles that behave alike but cite different code or documents stay in
// separate columns.
bool SameInEveryRow(const HostProfile& a, const HostProfile& b) {
    for (const BehaviourRow& row : kBehaviours) {
        if (Cell(a, row.behaviour) != Cell(b, row.behaviour)) return false;
    }
    return true;
}

}  // namespace

std::string TableOfHosts() {
    // Profiles alike in every row (BVE 4, 5 and 6) share a column.
    std::vector<std::vector<const HostProfile*>> columns;
    for (int i = 0; i < kHostProfileCount; ++i) {
        const HostProfile& p = kHostProfiles[i];
        // Only the last column is tried, through its first profile. Profiles that should share a
        // column must therefore stand next to each other in `kHostProfiles`: an order A, B, A
        // gives three columns. The test for an empty list comes first because `back()` needs an
        // element.
        if (!columns.empty() && SameInEveryRow(*columns.back().front(), p)) {
            columns.back().push_back(&p);
        } else {
            columns.push_back({&p});
        }
    }
    std::string out = "|";
    // Starts with the cell for the row titles, whose heading is empty. For two columns the heading
    // becomes "| | `a` | `b` |" and this line "|---|---|---|"; both must have the same number of
    // cells for the table to render.
    std::string rule = "|---|";
    for (const auto& column : columns) {
        out += " |";
        std::string names;
        for (const HostProfile* p : column) {
            names += (names.empty() ? "" : ", ") + ("`" + std::string(p->name) + "`");
            // Compares addresses, not names, so `DefaultHostProfile()` has to return a reference
            // to an element of `kHostProfiles`; a copy would leave no profile marked.
            if (p == &DefaultHostProfile()) names += " (the default)";
        }
        out += " " + names;
        rule += "---|";
    }
    out += " |\n" + rule + "\n";
    for (const BehaviourRow& row : kBehaviours) {
        out += "| " + std::string(row.title) + " |";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The first profile stands for its whole column, since the others in it gave equal
            // cells in every row.
            const HostProfile& p = *columns[c].front();
            std::string cell = Cell(p, row.behaviour);
            // A cell that says what one to its left says names that one instead.
            for (std::size_t left = 0; left < c; ++left) {
                const HostProfile& l = *columns[left].front();
                // Only the words are compared here, not the source, so a cell may point to another
                // although the two rest on different evidence.
                if (Describe(l, row.behaviour) != Describe(p, row.behaviour)) continue;
                // Replaces the description and keeps the rest of the cell. A cell "every
                // `door`<br>*unverified*" whose words match those of a profile named x becomes "as
                // x<br>*unverified*".
                cell = "as " + std::string(l.name) + cell.substr(Describe(p, row.behaviour).size());
                // Stopping at the leftmost match makes sure the cell referred to is spelled out:
                // nothing further left has its words, so it is no reference itself.
                break;
            }
            out += " " + cell + " |";
        }
        out += "\n";
    }
    out += "\n";
    // Goes over the profiles, not the columns, because the description and the basis are in no row
    // and may differ between profiles that share a column.
    for (int i = 0; i < kHostProfileCount; ++i) {
        const HostProfile& p = kHostProfiles[i];
        out += "- `" + std::string(p.name) + "`: " + std::string(p.description) + "; based on " +
               std::string(p.basedOn) + ".\n";
    }
    out += "\nThe code rows' lines are those of " + std::string(kOpenBveRepository) +
           " at commit " + std::string(kOpenBveCommit) +
           "; `atshost run --host openbve --explain` gives each file's path.\n";
    return out;
}

// Each clause brings its own leading "; ", so a caller can append the result without a test, and
// the empty result for an unknown outcome leaves the message as it was.
std::string FaultConsequence(const HostProfile& p) {
    switch (p.faults) {
        case FaultOutcome::Unknown:
            return {};
        case FaultOutcome::InProcess:
            return "; under " + std::string(p.name) +
                   " the fault is in openBVE's own process, with no guard around the call";
        case FaultOutcome::HelperUnloads:
            return "; under " + std::string(p.name) +
                   " the helper process ends with it: openBVE unloads the plug-in and the train "
                   "runs on with the driver's handles and no safety system";
    }
    return {};
}

}  // namespace atshost
