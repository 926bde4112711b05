// The files themselves: each one named found in the case it is written in, there and readable;
// each text file decoded by its host as it was written; the files a host passes over.
#include "host/commands/check-train/Checks.h"

namespace atshost::checktrain {

namespace {

using train::ReferenceKind;
using train::Resolution;

// The noun stands in the middle of a message, after "the", so each is lower case and without an
// article. The switch has no default, which lets a compiler warn when a kind is added without a
// name; a value outside the cases falls through to "file".
const char* KindName(ReferenceKind kind) {
    switch (kind) {
        case ReferenceKind::kPlugin:
            return "plug-in";
        case ReferenceKind::kPanelFile:
            return "panel file";
        case ReferenceKind::kSoundFile:
            return "sound file";
        case ReferenceKind::kObject:
            return "object";
        case ReferenceKind::kSound:
            return "sound";
    }
    return "file";
}

// Sorts each reference by how its path resolved. A reference gets at most one finding here, since
// the resolutions tested exclude one another; one with any other resolution gets none.
void CheckReferences(CheckRun& run) {
    for (const train::FileReference& r : run.train.references) {
        // Tested before plug-ins and sounds are skipped, so that a name in the wrong case is
        // reported for them too; below the skip, it would be lost for both kinds.
        if (r.resolved.resolution == Resolution::kIgnoringCase) {
            Finding& f =
                run.findings.Add("path-case", r.file, r.line,
                                 "the " + std::string(KindName(r.kind)) + " " + Quoted(r.written) +
                                     " is found only by ignoring case (" + r.resolved.reason +
                                     "): systems that tell case apart do not find it",
                                 "Write the name as it is on disk.");
            f.fields = {{"path", train::Shown(run.train.folder, r.resolved.path)}};
        }
        // Plug-ins and sounds have findings of their own.
        if (r.kind == ReferenceKind::kPlugin || r.kind == ReferenceKind::kSound) continue;
        // The message gives both the path as written and the path it resolved to, so the reader
        // can see which folder the host looked in.
        if (r.resolved.resolution == Resolution::kMissing) {
            run.findings.Add("file-missing", r.file, r.line,
                             r.key + " names the " + KindName(r.kind) + " " + Quoted(r.written) +
                                 ", which is not there (" +
                                 train::Shown(run.train.folder, r.resolved.path) + ")",
                             "Add the file, or correct its path (relative to the folder of this "
                             "file).");
        } else if (r.resolved.resolution == Resolution::kMalformed) {
            // A refused path shares the id of a missing file, but the message carries the reason
            // for the refusal instead of a resolved path.
            run.findings.Add("file-missing", r.file, r.line,
                             r.key + " names " + Quoted(r.written) +
                                 ", a path the host refuses: " + r.resolved.reason,
                             "Write the path relative to the folder of this file.");
        }
    }
    for (const std::string& u : run.train.unreadable) {
        run.findings.Add("file-missing", "", 0, u, "Make the file readable.");
    }
}

// Gives a text at most one finding: a misreading is tested first, and a guess is reported only
// where no misreading was found. Both branches dereference the text's host, so a text marked
// either way must have one. The advice for a misreading follows the host's format: a BVE 5 file
// can name its encoding on its first line, while any other is to be saved in the encoding the host
// reads, with a byte-order mark suggested only for a verified host.
void CheckEncodings(CheckRun& run) {
    for (const train::TrainText& t : run.train.texts) {
        const std::string written = train::EncodingName(t.written.encoding);
        if (t.misread) {
            Finding& f = run.findings.Add(
                "encoding-misread", t.shown, 0,
                "the file is written in " + written + ", but " + HostTitle(*t.host) +
                    " reads it as " + train::EncodingName(t.hostReads) + " (" + t.how +
                    "), so its non-ASCII text comes out garbled",
                t.host->format == train::TrainFormat::kBve5
                    ? "Name the file's encoding on its first line (such as :shift_jis), or save "
                      "it as UTF-8."
                    : "Save the file in " + std::string(train::EncodingName(t.hostReads)) +
                          (t.host->verified ? " with a byte-order mark" : "") +
                          ", or keep its text to ASCII.");
            f.fields = {{"written", written}, {"read as", train::EncodingName(t.hostReads)}};
        } else if (t.guessed) {
            // Here the encoding written into the message is what the guess came to, so this warns
            // of a reading that may differ elsewhere, not of garbled text.
            run.findings.Add("encoding-guessed", t.shown, 0,
                             "the file has non-ASCII text and no byte-order mark, so " +
                                 HostTitle(*t.host) +
                                 " guesses its encoding from its bytes (it "
                                 "reads as " +
                                 written + ")",
                             "Save it as UTF-8 with a byte-order mark to be read the same "
                             "everywhere.");
        }
    }
}

void CheckHeaders(CheckRun& run) {
    for (const train::Bve5Train& v : run.train.bve5) {
        const train::BveTsHeader& h = v.vehicle.header;
        if (h.spacedColon) {
            // The suggested line is put together from the parsed header: version 2.00 and encoding
            // utf-8 give 'BveTs Vehicle 2.00:utf-8'.
            run.findings.Add("vehicle-header", v.shown, 1,
                             "the format line has spaces beside ':', which the format does not "
                             "allow, so its encoding may not be read",
                             "Write it as 'BveTs Vehicle " + h.version + ":" + h.encodingName +
                                 "', with no spaces around the colon.");
        }
        if (!h.encodingKnown) {
            run.findings.Add("vehicle-header", v.shown, 1,
                             Quoted(h.encodingName) +
                                 " is no encoding name this check knows; "
                                 "the file is read as UTF-8",
                             "Name the encoding as .NET does: utf-8 or shift_jis.");
        }
    }
}

// Covers two opposite cases: first the files a host passes over for another, then the XML files
// that openBVE does read but whose plug-in references are not followed here. The first message
// names its host because the file is unread by that host only, and another may still use it.
void CheckShadowed(CheckRun& run) {
    for (const train::ShadowedFile& s : run.train.shadowed) {
        run.findings.Add("file-shadowed", s.shown, 0,
                         HostTitle(*s.host) + " does not read this file: it reads " + s.by +
                             " instead, so its wiring is not used there",
                         "Keep the wiring of both files alike, or remove the one not read.");
    }
    // One finding per XML file, so a train with two of them gets two, each under its own name.
    for (const train::Bve4Train& b : run.train.bve4) {
        for (const std::string& x : b.xmlFiles) {
            run.findings.Add("xml-not-checked", x, 0,
                             "openBVE reads this XML file first; its references to the plug-in "
                             "are not checked here",
                             "Check its plug-in slots by hand against the .cfg files.");
        }
    }
}

}  // namespace

// The four passes only read the train and add findings, and none uses another's result; their
// order decides just the order in which findings are added.
void CheckFiles(CheckRun& run) {
    CheckReferences(run);
    CheckEncodings(run);
    CheckHeaders(run);
    CheckShadowed(run);
}

}  // namespace atshost::checktrain
