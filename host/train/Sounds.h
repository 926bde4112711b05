// The plug-in's sound slots as the sound files give them: sound.cfg's [Ats] section (or its
// alias [Plugin]) of "index = file" lines, the six slots openBVE fills with default files before
// it reads sound.cfg, and the [Ats] section of a BVE 5/6 vehicle sound file (read the same way;
// that format is not published).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace atshost::train {

struct SoundEntry {
    int line = 0;
    std::string key;       // as written
    bool indexed = false;  // the key is an integer
    std::int64_t slot = 0;
    std::string written;  // the file
};

struct SoundFile {
    std::string shown;
    bool headerFound = false;         // sound.cfg's "Version 1.0"
    int atsSectionLine = 0;           // 0: no [Ats] section
    std::vector<SoundEntry> entries;  // of the [Ats] sections, in order
};

SoundFile ReadSoundCfg(const std::string& shown, std::string_view text);
SoundFile ReadBve5Sound(const std::string& shown, std::string_view text);

struct DefaultSound {
    int slot;
    std::string_view file;
};

// The files openBVE takes from the train folder for slots 0 to 5 unless sound.cfg says otherwise.
inline constexpr std::array<DefaultSound, 6> kDefaultPluginSounds = {{
    {0, "ats.wav"},
    {1, "atscnt.wav"},
    {2, "ding.wav"},
    {3, "toats.wav"},
    {4, "toatc.wav"},
    {5, "eb.wav"},
}};

}  // namespace atshost::train
