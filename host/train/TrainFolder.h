// A train folder read as the chosen hosts read it: the files each host reads and in which order,
// the plug-ins named, the vehicle spec from train.dat, every panel and sound file with its
// wiring, every file reference resolved, and how each text file is decoded. The checks of
// check-train, and later a drive of the plug-in, work on this model alone.
#pragma once

#include <string>
#include <vector>

#include "host/train/AtsCfg.h"
#include "host/train/Panels.h"
#include "host/train/Sounds.h"
#include "host/train/TrainDat.h"
#include "host/train/TrainHosts.h"
#include "host/train/VehicleFile.h"
#include "host/train/Wiring.h"

namespace atshost::train {

// How one text file of the train is decoded.
struct TrainText {
    std::string shown;
    DecodedText written;  // in the encoding it was most likely written in
    const TrainHost* host = nullptr;
    TextEncoding hostReads = TextEncoding::kUtf8;
    std::string how;       // why the host reads it so: "in the train's encoding"
    bool guessed = false;  // the host guesses the encoding from the bytes
    bool misread = false;  // the host reads non-ASCII text in another encoding than written
};

enum class ReferenceKind {
    kPlugin,     // ats.cfg, Ats32, Ats64
    kPanelFile,  // the vehicle file's Panel
    kSoundFile,  // the vehicle file's Sound
    kObject,     // an .animated object of extensions.cfg or of an [Include]
    kSound,      // a sound of the ATS section
};

struct FileReference {
    std::string file;  // where the reference is written
    int line = 0;
    ReferenceKind kind = ReferenceKind::kObject;
    std::string key;      // "Ats32", "Panel", "12", ...
    std::string written;  // the path as written
    ResolvedPath resolved;
    const TrainHost* host = nullptr;  // for a plug-in: the host that loads it
};

// A file the host does not read because it reads another first.
struct ShadowedFile {
    std::string shown;
    std::string by;
    const TrainHost* host = nullptr;
};

// The BVE 4 / openBVE files, as one host reads them.
struct Bve4Train {
    const TrainHost* host = nullptr;
    std::string atsCfgShown;  // empty: no ats.cfg
    AtsCfg atsCfg;
    std::string trainDatShown;  // empty: no train.dat
    TrainDat trainDat;
    DerivedSpec spec;
    std::vector<PanelFile> panels;
    std::vector<SoundFile> sounds;
    std::vector<std::string> xmlFiles;  // panel.xml, panel.animated.xml, sound.xml: not read here
};

// One BVE 5/6 vehicle file and the files it names.
struct Bve5Train {
    std::string shown;
    VehicleFile vehicle;
    std::vector<PanelFile> panels;
    std::vector<SoundFile> sounds;
};

struct Train {
    std::string folder;
    std::vector<const TrainHost*> hosts;  // those the folder has files for
    std::vector<Bve4Train> bve4;          // at most one
    std::vector<Bve5Train> bve5;
    std::vector<FileReference> references;
    std::vector<ShadowedFile> shadowed;
    std::vector<TrainText> texts;
    std::vector<std::string> unreadable;  // files that exist but could not be read
    std::vector<std::string> filesRead;   // on disk, every file read
    Wiring wiring;
};

// Reads folder as each of hosts reads it (an empty list: openBVE for BVE 4 files, BVE 5 and
// BVE 6 for vehicle files). False with the reason when the folder cannot be read or holds
// nothing those hosts read.
bool ReadTrain(const std::string& folder, const std::vector<const TrainHost*>& hosts, Train& train,
               std::string& error);

}  // namespace atshost::train
