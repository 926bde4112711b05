// Plays the fixed call sequence on the plug-in logic linked into this program and writes its text,
// to be compared byte for byte with the DLL's under Wine.
#include <cstdio>

#include "host/linked/LinkedPlugin.h"
#include "tests/common/FixedSequence.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: native_sequence OUT.txt\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    atshost::LinkedPlugin plugin;
    atstest::PlayFixedSequence(plugin, out);
    return std::fclose(out) == 0 ? 0 : 2;
}
