// Plays a drive on AtsRecorder.dll with our DLL behind it, both mapped as they ship (PeImage,
// the recorder's kernel32 through bench/Kernel32Shim.cpp), for callgrind to count the
// instructions of each Elapse through the recorder (collected inside CountedElapse), and prints
// the checksum of the drive's outputs, which must be our DLL's own. The recorder's settings file
// must lie beside it; the recording goes where they say, and is closed at the end.
//
// Usage: recorder_count RECORDER_DLL DRIVE FRAMES   (FRAMES may be 0: the load and start alone)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Drives.h"
#include "bench/ImagePlugin.h"
#include "bench/Kernel32Shim.h"

int main(int argc, char** argv) {
    atsbench::Drive drive{};
    const long frames = argc == 4 ? std::atol(argv[3]) : -1;
    if (argc != 4 || !atsbench::FindDrive(argv[2], drive) || frames < 0) {
        std::fprintf(stderr,
                     "usage: recorder_count RECORDER_DLL DRIVE FRAMES\n"
                     "  DRIVE: idle, steady, overspeed, unpowered, busy or restart\n");
        return 2;
    }
    std::string error;
    auto recorder = atsbench::ImagePlugin::Open(argv[1], error, atsbench::Kernel32Import);
    if (!recorder) {
        std::fprintf(stderr, "recorder_count: %s\n", error.c_str());
        return 2;
    }
    atsbench::NameModule(recorder->base(), argv[1]);
    atsbench::Host h;
    atsbench::StartDrive(*recorder, drive);
    for (long i = 0; i < frames; ++i)
        atsbench::FoldFrame(h, atsbench::PlayFrame(*recorder, h, drive));
    std::printf("checksum %016" PRIx64 "\n", h.checksum);
    recorder.reset();  // unloaded: the recording closed, our DLL freed
    return 0;
}
