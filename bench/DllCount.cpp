// Plays a drive on a plug-in DLL mapped as it ships, for callgrind to count its instructions: every
// call of the drive goes through a function named Counted... (bench/ImagePlugin.h), and the DLL's
// own instructions are those at the addresses of its image, which this program prints. Prints the
// checksum of the drive's outputs too.
//
// Usage: dll_count DLL DRIVE FRAMES
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Drives.h"
#include "bench/ImagePlugin.h"

int main(int argc, char** argv) {
    atsbench::Drive drive{};
    const long frames = argc == 4 ? std::atol(argv[3]) : 0;
    if (argc != 4 || !atsbench::FindDrive(argv[2], drive) || frames <= 0) {
        std::fprintf(stderr,
                     "usage: dll_count DLL DRIVE FRAMES\n"
                     "  DRIVE: idle, steady, overspeed, unpowered, busy or restart\n");
        return 2;
    }
    std::string error;
    auto plugin = atsbench::ImagePlugin::Open(argv[1], error);
    if (!plugin) {
        std::fprintf(stderr, "dll_count: %s\n", error.c_str());
        return 2;
    }
    atsbench::Host h;
    atsbench::StartDrive(*plugin, drive);
    for (long i = 0; i < frames; ++i)
        atsbench::FoldFrame(h, atsbench::PlayFrame(*plugin, h, drive));
    // The image, for the collected instructions to be told apart: the DLL's from the calls' own.
    const auto base = reinterpret_cast<std::uintptr_t>(plugin->Image().Base());
    std::printf("image %#" PRIxPTR " %#zx\n", base, plugin->Image().Size());
    std::printf("checksum %016" PRIx64 "\n", h.checksum);
    return 0;
}
