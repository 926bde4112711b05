// What a PE file says of itself, read from the bytes on disk without loading it: the machine,
// whether it is a DLL, the DLLs it imports from and the names it exports.
#pragma once

#include <string>
#include <vector>

namespace atshost {

struct PeFile {
    bool isPe = false;
    unsigned machine = 0;  // 0x14C i386, 0x8664 x86-64, ...
    bool isDll = false;
    bool is64 = false;
    unsigned timeDateStamp = 0;  // the header fields that tell one build of a DLL from another
    unsigned sizeOfImage = 0;
    std::vector<std::string> imports;
    std::vector<std::string> importedFunctions;  // those imported by name, from every DLL
    std::vector<std::string> exports;
    // What is damaged, as a person reads it ("section .text's data, bytes 1024 to 3583, lies past
    // the file's end at byte 1000"), or empty: a file cut short, say, which no loader maps.
    std::string damage;
};

// Returns false with a reason when the file cannot be read or is not a PE file at all (a
// folder, a device, an empty file, one with no PE header).
bool ReadPeFile(const std::string& path, PeFile& pe, std::string& error);

std::string MachineName(unsigned machine);

}  // namespace atshost
