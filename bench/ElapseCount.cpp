// Plays a drive on the plug-in logic linked into this program, for callgrind to count the
// instructions of the native build's Elapse, and prints the checksum of the drive's outputs: the
// DLLs must give the same one.
//
// Usage: elapse_count DRIVE FRAMES
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "bench/Drives.h"
#include "host/linked/LinkedPlugin.h"
#include "state/LoadValues.h"

int main(int argc, char** argv) {
    atsbench::Drive drive{};
    const long frames = argc == 3 ? std::atol(argv[2]) : 0;
    if (argc != 3 || !atsbench::FindDrive(argv[1], drive) || frames <= 0) {
        std::fprintf(stderr, "usage: elapse_count DRIVE FRAMES\n");
        return 2;
    }
    ats::RestoreLoadValues();
    atshost::LinkedPlugin plugin;
    atsbench::Host h;
    atsbench::StartDrive(plugin, drive);
    for (long i = 0; i < frames; ++i) atsbench::FoldFrame(h, atsbench::PlayFrame(plugin, h, drive));
    std::printf("checksum %016" PRIx64 "\n", h.checksum);
    return 0;
}
