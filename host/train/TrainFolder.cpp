// Sections: reading files; how a host decodes a file; the BVE 4 / openBVE files; the BVE 5/6
// files; the whole folder.
#include "host/train/TrainFolder.h"

#include <cstdio>
#include <set>
#include <span>

#include "host/platform/Files.h"
#include "host/train/ConfigFile.h"

namespace atshost::train {

namespace {

// No train text file comes near this; a larger file of a train's name is not read.
constexpr std::uint64_t kMostTextBytes = std::uint64_t{16} << 20;
// .animated files that include each other are followed this deep.
constexpr int kMostIncludeDepth = 8;

// openBVE's order of panel files: the first that is there is the cab (a failed XML or .animated
// one falls back to the next). BVE 4 reads only the two .cfg panels.
constexpr std::string_view kOpenBvePanels[] = {"panel.xml", "panel.animated.xml", "panel.animated",
                                               "panel2.cfg", "panel.cfg"};
constexpr std::string_view kBve4Panels[] = {"panel2.cfg", "panel.cfg"};

// ---- Reading files ----

struct Reader {
    // The result being built, held by reference. The methods append to its lists as they go, so
    // the entries stand in the order in which files and references were met.
    Train& train;
    std::set<std::string> animatedRead;  // on-disk paths, against include loops

    // The one way a file is read whole here: success is listed in filesRead and failure in
    // unreadable, so callers just skip the file. bytes is to be used only after true. A file named
    // by two vehicle files is read and listed twice.
    bool Bytes(const std::string& path, std::string& bytes) {
        const std::string shown = Shown(train.folder, path);
        std::string error;
        // The size is tested before the content is loaded. A file of exactly 16 MB is still read.
        if (FileSize(path) > kMostTextBytes) {
            train.unreadable.push_back(shown + ": over " + std::to_string(kMostTextBytes >> 20) +
                                       " MB, which no train text file is");
            return false;
        }
        if (!ReadWholeFile(path, bytes, error)) {
            train.unreadable.push_back(error);
            return false;
        }
        train.filesRead.push_back(path);
        return true;
    }

    // The file named name in folder, matched as the host matches names; empty if none.
    std::string InFolder(std::string_view name) const {
        // An empty path stands for "not there", which the callers test with empty().
        const ResolvedPath r = ResolveTrainPath(train.folder, name);
        return Found(r) ? r.path : std::string();
    }

    // Adds the reference and returns where it leads.
    ResolvedPath Refer(const std::string& file, int line, ReferenceKind kind, std::string key,
                       std::string written, const std::string& base,
                       const TrainHost* host = nullptr) {
        // base is the folder that written is relative to. The reference is recorded even if it
        // leads nowhere, so callers must test the result with Found before they open it.
        FileReference ref;
        ref.file = file;
        ref.line = line;
        ref.kind = kind;
        ref.key = std::move(key);
        ref.written = std::move(written);
        // Uses ref.written, as the parameter has been moved from by now.
        ref.resolved = ResolveTrainPath(base, ref.written);
        ref.host = host;
        train.references.push_back(ref);
        return ref.resolved;
    }

    // ---- How a host decodes a file ----

    enum class Rule {
        kCfg,            // openBVE's .cfg files: a mark, else a guess from the bytes
        kTrainEncoding,  // a mark, else the train's encoding
        kDeclared,       // BVE 5/6: the encoding the format line names
    };

    DecodedText Text(const std::string& shown, std::string_view bytes, const TrainHost& host,
                     Rule rule, TextEncoding declared = TextEncoding::kUtf8) {
        // What is returned is the text in the encoding the bytes suggest, not in the one the host
        // would use. The parsers thus work on the likely intended text, and how the host reads it
        // is only recorded in train.texts.
        TrainText t;
        t.shown = shown;
        t.written = DecodeAsWritten(bytes);
        t.host = &host;
        const bool marked = t.written.byteOrderMark;
        // Plain ASCII has the same bytes in UTF-8, Shift_JIS and Windows-1252, so such a file is
        // reported neither as guessed nor as misread.
        const bool plain = IsAscii(bytes);
        // A host that does not guess reads .cfg files by the train's encoding, in the branch
        // below.
        if (rule == Rule::kCfg && host.guessesCfgEncoding) {
            t.hostReads = t.written.encoding;
            t.guessed = !marked && !plain;
            t.how = "guessing from its bytes, as it has no byte-order mark";
        } else {
            t.hostReads = rule == Rule::kDeclared ? declared : host.trainEncoding;
            if (marked) t.hostReads = t.written.encoding;
            // Japanese text saved as Shift_JIS without a mark is misread if the host's encoding is
            // UTF-8. With a mark, hostReads was just set to the written encoding, so the two
            // agree.
            t.misread = !marked && !plain && t.written.encoding != t.hostReads;
            t.how = rule == Rule::kDeclared ? "as its format line says"
                    : host.verified ? "in the train's encoding, which is UTF-8 unless the player "
                                      "picks another"
                                    : "in the code page of the Japanese Windows it was made for";
        }
        train.texts.push_back(t);
        return t.written;
    }

    // ---- The BVE 4 / openBVE files ----

    void Animated(Bve4Train& b, const std::string& path, bool readByHost, int depth) {
        // The panel itself has depth 0, so a chain is read down to depth 8, nine files in all.
        // Depth is tested first so that a path cut off here is not entered in the set and can
        // still be read by a shorter way. The set also serves Panels and Extensions together: a
        // file is read once, and its first reader sets readByHost.
        if (depth > kMostIncludeDepth || !animatedRead.insert(path).second) return;
        std::string bytes;
        if (!Bytes(path, bytes)) return;
        const std::string shown = Shown(train.folder, path);
        const DecodedText text = Text(shown, bytes, *b.host, Rule::kTrainEncoding);
        PanelFile file = ReadAnimated(shown, text.utf8);
        file.readByHost = readByHost;
        // Includes are relative to the file that holds them, not to the train folder.
        const std::string base = FolderOf(path);
        // A copy, because file is moved into b.panels before the loop, and the calls below add to
        // b.panels, which can move its elements.
        const auto includes = file.includes;
        b.panels.push_back(std::move(file));
        for (const auto& [line, written] : includes) {
            if (!EndsWithIgnoringAsciiCase(written, ".animated")) continue;
            const ResolvedPath r =
                Refer(shown, line, ReferenceKind::kObject, "Include", written, base);
            // The reference is already recorded, so a repeated or looping include is still listed
            // though its file is not read again.
            if (Found(r)) Animated(b, r.path, readByHost, depth + 1);
        }
    }

    void Panels(Bve4Train& b) {
        const bool openBve = b.host->readsOpenBveFiles;
        // The two arrays differ in length and so in type; spans give both branches one type.
        const auto names = openBve ? std::span<const std::string_view>(kOpenBvePanels)
                                   : std::span<const std::string_view>(kBve4Panels);
        std::string cab;  // the panel the host builds the cab from
        for (std::string_view name : names) {
            const std::string path = InFolder(name);
            if (path.empty()) continue;
            const std::string shown = Shown(train.folder, path);
            // The first file present becomes the cab, judged by its presence and before it is
            // read. Later ones are listed as shadowed but still parsed, with readByHost false.
            const bool readByHost = cab.empty();
            if (readByHost) {
                cab = shown;
            } else {
                train.shadowed.push_back({shown, cab, b.host});
            }
            // Also matches panel.animated.xml. XML panels are listed but not parsed, so they add
            // no uses to the wiring.
            if (EndsWithIgnoringAsciiCase(name, ".xml")) {
                b.xmlFiles.push_back(shown);
                continue;
            }
            if (EndsWithIgnoringAsciiCase(name, ".animated")) {
                Animated(b, path, readByHost, 0);
                continue;
            }
            std::string bytes;
            if (!Bytes(path, bytes)) continue;
            const DecodedText text = Text(shown, bytes, *b.host, Rule::kCfg);
            PanelFile file = name == "panel.cfg" ? ReadPanelCfg(shown, text.utf8)
                                                 : ReadPanel2Cfg(shown, text.utf8);
            file.readByHost = readByHost;
            b.panels.push_back(std::move(file));
        }
    }

    // extensions.cfg names the cars' objects, some of them .animated.
    void Extensions(Bve4Train& b) {
        const std::string path = InFolder("extensions.cfg");
        std::string bytes;
        if (path.empty() || !Bytes(path, bytes)) return;
        const std::string shown = Shown(train.folder, path);
        const DecodedText text = Text(shown, bytes, *b.host, Rule::kCfg);
        for (const CfgSection& section : ParseCfg(text.utf8, kOpenBveSyntax).sections) {
            for (const CfgEntry& e : section.entries) {
                // In the exterior section an entry with an index names an object; in other
                // sections the key must be "object". Objects that are not .animated are passed
                // over and get no reference.
                const bool object =
                    section.name == "exterior" ? e.indexed : KeyName(e.key) == "object";
                if (!object || !EndsWithIgnoringAsciiCase(e.value, ".animated")) continue;
                const ResolvedPath r =
                    Refer(shown, e.line, ReferenceKind::kObject, e.key, e.value, train.folder);
                // Depth starts again at 0, since the include chain begins with this object.
                if (Found(r)) Animated(b, r.path, true, 0);
            }
        }
    }

    void SoundUses(const SoundFile& file, const std::string& base, bool readByHost) {
        for (const SoundEntry& e : file.entries) {
            // An entry without an index has no slot to be wired to, so it gets no reference
            // either.
            if (!e.indexed) continue;
            const ResolvedPath r =
                Refer(file.shown, e.line, ReferenceKind::kSound, e.key, e.written, base);
            // The same resolved path goes into the reference and the wiring. The false marks a
            // sound that a file names; the fixed-name sounds in Sounds pass true there.
            train.wiring.sound.push_back(
                {file.shown, e.line, e.slot, e.written, r, false, readByHost});
        }
    }

    void Sounds(Bve4Train& b) {
        const bool openBve = b.host->readsOpenBveFiles;
        // Stays empty for a host that does not read openBVE's files, so a sound.xml in the folder
        // then shadows nothing.
        const std::string xml = openBve ? InFolder("sound.xml") : std::string();
        if (!xml.empty()) b.xmlFiles.push_back(Shown(train.folder, xml));
        const std::string path = InFolder("sound.cfg");
        std::string bytes;
        // Declared outside the branch because the loop over the fixed names needs it; without a
        // sound.cfg it has no entries and no slot counts as given.
        SoundFile cfg;
        if (!path.empty() && Bytes(path, bytes)) {
            const std::string shown = Shown(train.folder, path);
            if (!xml.empty()) train.shadowed.push_back({shown, Shown(train.folder, xml), b.host});
            cfg = ReadSoundCfg(shown, Text(shown, bytes, *b.host, Rule::kCfg).utf8);
            // With a sound.xml present the entries are still wired, but marked as not read by the
            // host.
            SoundUses(cfg, train.folder, xml.empty());
            b.sounds.push_back(cfg);
        }
        if (!openBve) return;
        // openBVE fills six slots with files of fixed names before it reads the sound file.
        for (const DefaultSound& d : kDefaultPluginSounds) {
            bool given = false;
            for (const SoundEntry& e : cfg.entries) given |= e.indexed && e.slot == d.slot;
            const ResolvedPath r = ResolveTrainPath(train.folder, d.file);
            // A fixed name counts only if sound.cfg leaves its slot free and the file exists. No
            // reference is added, so a missing one is not listed as leading nowhere.
            if (given || !Found(r)) continue;
            train.wiring.sound.push_back(
                {Shown(train.folder, r.path), 0, d.slot, std::string(d.file), r, true, true});
        }
    }

    void Bve4(const TrainHost& host) {
        Bve4Train b;
        // Kept as a pointer here and in the references and texts, so the host must outlive the
        // Train.
        b.host = &host;
        if (const std::string path = InFolder("ats.cfg"); !path.empty()) {
            std::string bytes;
            if (Bytes(path, bytes)) {
                b.atsCfgShown = Shown(train.folder, path);
                // Gets the raw bytes, not text decoded here, and adds no entry to train.texts.
                b.atsCfg = ReadAtsCfg(train.folder, bytes, host);
                // When the host finds the plug-in, the last attempt is taken as the one that
                // counts, so hostFinds requires a non-empty hostAttempts. Otherwise the path as
                // written is reported.
                const PluginPathAttempt& a =
                    b.atsCfg.hostFinds ? b.atsCfg.hostAttempts.back() : b.atsCfg.asWritten;
                // Filled in by hand because the path is already resolved; Refer would resolve it
                // again.
                FileReference ref;
                ref.file = b.atsCfgShown;
                ref.line = b.atsCfg.firstLine;
                ref.kind = ReferenceKind::kPlugin;
                ref.written = a.text;
                ref.resolved = a.resolved;
                ref.host = &host;
                train.references.push_back(std::move(ref));
            }
        }
        if (const std::string path = InFolder("train.dat"); !path.empty()) {
            std::string bytes;
            if (Bytes(path, bytes)) {
                b.trainDatShown = Shown(train.folder, path);
                b.trainDat = ParseTrainDat(DecodeAsWritten(bytes).utf8);
                // Without a readable train.dat the spec keeps its default values.
                b.spec = DeriveVehicleSpec(b.trainDat);
            }
        }
        // Panels goes before Extensions, so an .animated file used by both keeps the readByHost it
        // got as a panel.
        Panels(b);
        if (host.readsOpenBveFiles) Extensions(b);
        Sounds(b);
        for (const PanelFile& p : b.panels) {
            // A copy, so that the file's flag can be set on the wired use while b.panels stays as
            // it was read.
            for (PanelUse use : p.uses) {
                use.readByHost = p.readByHost;
                train.wiring.panel.push_back(std::move(use));
            }
        }
        train.bve4.push_back(std::move(b));
    }

    // ---- The BVE 5/6 files ----

    // A file the vehicle file names, with its format line; false if it cannot be read.
    bool NamedFile(const ResolvedPath& r, std::string& bytes, BveTsHeader& header) {
        // True means that the bytes were read, not that a format line was found: the result of
        // ReadBveTsHeader is not passed on.
        if (!Found(r) || !Bytes(r.path, bytes)) return false;
        header = BveTsHeader{};
        ReadBveTsHeader(bytes, header);
        return true;
    }

    void Bve5(const std::string& path, const BveTsHeader& header,
              const std::vector<const TrainHost*>& hosts) {
        std::string bytes;
        if (!Bytes(path, bytes)) return;
        Bve5Train v;
        v.shown = Shown(train.folder, path);
        // hosts must not be empty; ReadTrain calls this only with at least one. The files are
        // shared by all these hosts, so how they are decoded is recorded for the first one alone.
        const TrainHost& reader = *hosts.front();
        v.vehicle = ReadVehicleFile(
            header, Text(v.shown, bytes, reader, Rule::kDeclared, header.encoding).utf8);
        const std::string base = FolderOf(path);
        for (const TrainHost* host : hosts) {
            const VehicleKey& key = host->pluginKey == "Ats64" ? v.vehicle.ats64 : v.vehicle.ats32;
            if (key.line == 0) continue;
            Refer(v.shown, key.line, ReferenceKind::kPlugin, std::string(host->pluginKey),
                  key.value, base, host);
        }
        if (v.vehicle.panel.line != 0) {
            // Carries no host, as the panel is the same for all of them. If the file cannot be
            // read, the reference stays but no panel is added.
            const ResolvedPath r = Refer(v.shown, v.vehicle.panel.line, ReferenceKind::kPanelFile,
                                         "Panel", v.vehicle.panel.value, base);
            std::string panelBytes;
            BveTsHeader panelHeader;
            if (NamedFile(r, panelBytes, panelHeader)) {
                const std::string shown = Shown(train.folder, r.path);
                PanelFile panel = ReadBve5Panel(
                    shown,
                    Text(shown, panelBytes, reader, Rule::kDeclared, panelHeader.encoding).utf8);
                // The uses are copied out before the panel is moved into v.
                for (const PanelUse& use : panel.uses) train.wiring.panel.push_back(use);
                v.panels.push_back(std::move(panel));
            }
        }
        if (v.vehicle.sound.line != 0) {
            const ResolvedPath r = Refer(v.shown, v.vehicle.sound.line, ReferenceKind::kSoundFile,
                                         "Sound", v.vehicle.sound.value, base);
            std::string soundBytes;
            BveTsHeader soundHeader;
            if (NamedFile(r, soundBytes, soundHeader)) {
                const std::string shown = Shown(train.folder, r.path);
                // Sounds are relative to the sound file, not to the vehicle file: "a.wav" in a
                // sound file under Sound leads to a.wav in that folder.
                const std::string soundBase = FolderOf(r.path);
                SoundFile sound = ReadBve5Sound(
                    shown,
                    Text(shown, soundBytes, reader, Rule::kDeclared, soundHeader.encoding).utf8);
                SoundUses(sound, soundBase, true);
                v.sounds.push_back(std::move(sound));
            }
        }
        train.bve5.push_back(std::move(v));
    }
};

// The first bytes of a file, enough for a format line.
std::string Head(const std::string& path) {
    constexpr std::size_t kHeadBytes = 256;
    std::string head(kHeadBytes, '\0');
    OpenedFile f(OpenStream(path, "rb"));
    if (!f) return {};
    // Cuts the buffer to what was read; otherwise a file shorter than 256 bytes would end in zero
    // bytes.
    head.resize(std::fread(head.data(), 1, head.size(), f.get()));
    return head;
}

}  // namespace

// ---- The whole folder ----

bool ReadTrain(const std::string& folder, const std::vector<const TrainHost*>& hosts, Train& train,
               std::string& error) {
    // Clears what an earlier call left. The folder is set before the checks, so after a failure
    // train still names it.
    train = Train{};
    train.folder = folder;
    if (!IsFolder(folder)) {
        error = folder + ": not a folder that can be read";
        return false;
    }
    // A copy, so that an empty list can be filled with the default hosts. The pointers are
    // dereferenced below and must not be null.
    std::vector<const TrainHost*> wanted = hosts;
    if (wanted.empty()) {
        for (std::string_view name : {"openbve", "bve5", "bve6"}) {
            wanted.push_back(FindTrainHost(name));
        }
    }
    Reader reader{train, {}};
    const bool bve4Files =
        !reader.InFolder("ats.cfg").empty() || !reader.InFolder("train.dat").empty();
    std::vector<const TrainHost*> bve5Hosts;
    for (const TrainHost* host : wanted) {
        // Bve4 always adds an entry to train.bve4, so the first BVE 4 host in the list is the one
        // the folder is read for; later ones are passed over.
        if (host->format == TrainFormat::kBve4 && bve4Files && train.bve4.empty()) {
            train.hosts.push_back(host);
            reader.Bve4(*host);
        } else if (host->format == TrainFormat::kBve5) {
            // These hosts are gathered first so that the folder is searched once for all of them.
            bve5Hosts.push_back(host);
        }
    }
    if (!bve5Hosts.empty()) {
        for (const std::string& name : FolderEntries(folder)) {
            const std::string path = Join(folder, name);
            BveTsHeader header;
            // A vehicle file is known by its format line, not by its name, so the head of each
            // plain file is tried. IsFile comes first to keep folders from being opened.
            if (!IsFile(path) || !ReadBveTsHeader(Head(path), header) || header.kind != "vehicle") {
                continue;
            }
            reader.Bve5(path, header, bve5Hosts);
        }
        // The hosts are listed only if a vehicle file was really read; one that was recognised but
        // failed in Bytes does not count.
        if (!train.bve5.empty()) {
            for (const TrainHost* host : bve5Hosts) train.hosts.push_back(host);
        }
    }
    // No host was listed, so nothing was read for any of them; the message names all that were
    // tried.
    if (train.hosts.empty()) {
        std::string names;
        for (const TrainHost* host : wanted) {
            names += (names.empty() ? "" : ", ") + std::string(host->title);
        }
        error = folder + ": nothing here that " + names +
                " reads: no train.dat or ats.cfg, and no BVE 5/6 vehicle file (a text file "
                "that starts with 'BveTs Vehicle')";
        return false;
    }
    return true;
}

}  // namespace atshost::train
