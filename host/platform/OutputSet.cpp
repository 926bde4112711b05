// The output set, on every system: what a path names and the temporary files are the system's
// (FilesPosix.cpp, FilesWindows.cpp).
#include "host/platform/OutputSet.h"

#include "host/platform/SystemFiles.h"

namespace atshost {

using system::FileKind;
using system::FileOnVolume;

// An existing file is identified by its own volume and index, with an empty name; a missing one by
// its folder's volume and index plus its compared name. So out.csv and ./out.csv match before
// either exists, while a.csv and b.csv in one folder differ by name alone.
bool OutputSet::Identify(const std::string& path, Identity& id, std::string& error) {
    id = Identity{};
    const FileOnVolume file = system::Examine(path);
    switch (file.kind) {
        case FileKind::Regular:
            id.volume = file.volume;
            id.index = file.index;
            return true;
        case FileKind::Missing: {
            const std::string folder = system::FolderOf(path);
            const FileKind kind = system::Examine(folder).kind;
            // A link passes this test and is resolved by the second Examine below.
            if (kind == FileKind::Regular || kind == FileKind::Other) {
                return (error = "cannot write: " + folder + " is not a folder", false);
            }
            // Through "/." a folder that is a link counts as the folder it leads to.
            const FileOnVolume inside = system::Examine(folder + "/.");
            switch (inside.kind) {
                case FileKind::Folder:
                    break;
                case FileKind::Missing:
                    return (error = "cannot write: the folder " + folder + " does not exist",
                            false);
                default:
                    return (error = "cannot write: " + folder + " is not a folder", false);
            }
            id.volume = inside.volume;
            id.index = inside.index;
            id.name = system::ComparedName(path);
            return true;
        }
        case FileKind::Folder:
            return (error = "is a folder; name a file", false);
        case FileKind::Link:
            return (error = "is a symbolic link; name the file itself", false);
        case FileKind::Other:
            return (error =
                        "is not a regular file (a device or a pipe, say); outputs are only "
                        "written to regular files",
                    false);
        case FileKind::Unknown:
            break;
    }
    // Only Unknown gets here, with errno as Examine set it.
    return (error = "cannot check: " + system::LastError(), false);
}

void OutputSet::Protect(const std::string& input) {
    Identity id;
    std::string ignored;
    // An input that cannot be identified is left out without an error. Add compares only with
    // inputs recorded so far, so call Protect first.
    if (Identify(input, id, ignored)) inputs_.push_back({id, input});
}

bool OutputSet::Add(const std::string& what, const std::string& target, std::string& partial,
                    std::string& error) {
    Identity id;
    std::string why;
    // The checks come before the temporary file is made, so a refused output leaves nothing on
    // disk and no entry.
    if (!Identify(target, id, why)) return (error = target + ": " + why, false);
    for (const Input& input : inputs_) {
        if (input.id == id) {
            return (error = target + ": the " + what + " would replace " + input.path +
                            ", which this run reads",
                    false);
        }
    }
    for (const Entry& e : entries_) {
        if (e.id == id) {
            return (error = target + ": the " + what + " and the " + e.what + " (" + e.target +
                            ") would be the same file",
                    false);
        }
    }
    partial = system::TemporaryNameBeside(target, "partial");
    if (!system::MakeTemporary(partial)) {
        return (error = target + ": cannot write: " + system::LastError(), false);
    }
    // Recorded only once the temporary file exists, so the later steps handle only files that were
    // made.
    entries_.push_back({what, target, partial, id, false});
    return true;
}

void OutputSet::Drop(const std::string& partial) {
    for (Entry& e : entries_) {
        if (e.partial == partial && !e.committed) {
            system::RemoveTemporary(e.partial);
            // The flag means settled, not necessarily written: it keeps Commit from looking for
            // the removed file.
            e.committed = true;
        }
    }
}

// Goes in the order of Add and stops at the first failure. If the second of three fails, the first
// stays in place and the third's temporary file is removed unused.
bool OutputSet::Commit(std::string& error) {
    for (Entry& e : entries_) {
        if (e.committed) continue;
        if (!system::PutInPlace(e.partial, e.target)) {
            error = e.target + ": cannot put the finished file in place";
            Discard();
            return false;
        }
        e.committed = true;
    }
    return true;
}

// Also run by the destructor; settled entries are skipped, so after a full Commit it removes
// nothing.
void OutputSet::Discard() {
    for (Entry& e : entries_) {
        if (!e.committed) system::RemoveTemporary(e.partial);
        e.committed = true;
    }
}

}  // namespace atshost
