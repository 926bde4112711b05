// Plays a drive on a plug-in DLL mapped as it ships, for callgrind to count the instructions of
// its Elapse (collected inside CountedElapse), and prints the checksum of the drive's outputs.
// "stub" in place of the DLL calls StubElapse instead, for the cost of the call itself.
//
// Usage: dll_count DLL|stub DRIVE FRAMES
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/Drives.h"
#include "bench/ImagePlugin.h"

int main(int argc, char** argv) {
    atsbench::Drive drive{};
    const long frames = argc == 4 ? std::atol(argv[3]) : 0;
    if (argc != 4 || !atsbench::FindDrive(argv[2], drive) || frames <= 0) {
        std::fprintf(stderr,
                     "usage: dll_count DLL|stub DRIVE FRAMES\n"
                     "  DRIVE: idle, steady, overspeed, unpowered, busy or restart\n");
        return 2;
    }
    atsbench::Host h;
    if (std::strcmp(argv[1], "stub") == 0) {
        const auto stub = reinterpret_cast<atsbench::ElapseCall>(&atsbench::StubElapse);
        ats::VehicleState v{};
        for (long i = 0; i < frames; ++i) atsbench::CountedElapse(stub, v, h.panel, h.sound);
        std::printf("stub instructions %d\n", atsbench::kStubInstructions);
        return 0;
    }
    std::string error;
    auto plugin = atsbench::ImagePlugin::Open(argv[1], error);
    if (!plugin) {
        std::fprintf(stderr, "dll_count: %s\n", error.c_str());
        return 2;
    }
    atsbench::StartDrive(*plugin, drive);
    for (long i = 0; i < frames; ++i)
        atsbench::FoldFrame(h, atsbench::PlayFrame(*plugin, h, drive));
    std::printf("checksum %016" PRIx64 "\n", h.checksum);
    return 0;
}
