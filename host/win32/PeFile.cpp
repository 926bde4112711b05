/*
 * Reads a PE file's headers, section table, exports and imports straight from its bytes, so that a
 * DLL of either machine can be described without running its code. ReadPeFile takes the whole file
 * into memory and reads its fields through Bytes, which gives zero or an empty string where the
 * file has ended. Directory entries hold addresses in the loaded image, so each is turned into a
 * file offset through the section table before it is followed. A PE file that was cut short still
 * returns true, with the reason in damage.
 */
#include "host/win32/PeFile.h"

#include <cstdint>
#include <cstring>

#include "host/platform/Files.h"

namespace atshost {

namespace {

// Holds a reference, not a copy: the string must outlive this object.
class Bytes {
  public:
    explicit Bytes(const std::string& data) : data_(data) {}
    // Written with a subtraction because offset + n can wrap: offsetOf gives -1 for an address in
    // no section, and -1 + 4 would come out as 3 and seem to fit.
    bool Has(std::size_t offset, std::size_t n) const {
        return offset <= data_.size() && n <= data_.size() - offset;
    }
    std::uint32_t U32(std::size_t offset) const { return Get<std::uint32_t>(offset); }
    std::uint16_t U16(std::size_t offset) const { return Get<std::uint16_t>(offset); }
    // Ends at a zero byte, the file's end or 512 characters, so a name without a terminator cannot
    // run through the rest of the file.
    std::string CString(std::size_t offset) const {
        std::string s;
        while (offset < data_.size() && data_[offset] != '\0' && s.size() < 512)
            s += data_[offset++];
        return s;
    }

  private:
    template <typename T>
    T Get(std::size_t offset) const {
        // Stays zero when the bytes are not all there. The copy through memcpy also allows offsets
        // that are not aligned for T.
        T value{};
        if (Has(offset, sizeof value)) std::memcpy(&value, data_.data() + offset, sizeof value);
        return value;
    }
    const std::string& data_;
};

// virtualAddress and virtualSize place the section in the loaded image, rawOffset and rawSize in
// the file.
struct Section {
    std::string name;
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

constexpr std::size_t kSectionHeaderBytes = 40;
constexpr std::size_t kSectionNameBytes = 8;
constexpr std::size_t kPeSignatureAndFileHeader = 24;

// Where the headers and sections of the file say more bytes lie than the file holds.
std::string Damage(const std::vector<Section>& table, unsigned sections, std::size_t tableEnd,
                   std::size_t headerBytes, std::size_t fileBytes) {
    const std::string end = " the file's end at byte " + std::to_string(fileBytes);
    // Tested before the sections themselves: table holds just the headers that fit in the file, so
    // the loop below cannot speak for the rest.
    if (tableEnd > fileBytes) {
        return "its table of " + std::to_string(sections) + " sections runs to byte " +
               std::to_string(tableEnd) + ", past" + end;
    }
    if (headerBytes > fileBytes) {
        return "its headers are " + std::to_string(headerBytes) + " bytes long, past" + end;
    }
    for (const Section& s : table) {
        // Added in 64 bits, as two 32-bit fields can sum past 4 GiB and wrap to a small number.
        // Offset 1024 with size 2560 gives 3584, one past the last byte, which the message names
        // as 3583.
        const std::uint64_t last = static_cast<std::uint64_t>(s.rawOffset) + s.rawSize;
        if (s.rawSize > 0 && last > fileBytes) {
            return "section " + s.name + "'s data, bytes " + std::to_string(s.rawOffset) + " to " +
                   std::to_string(last - 1) + ", lies past" + end + " (the file was cut short?)";
        }
    }
    return "";
}

}  // namespace

std::string MachineName(unsigned machine) {
    switch (machine) {
        case 0x14C:
            return "32-bit x86 (i386)";
        case 0x8664:
            return "64-bit x86-64";
        case 0xAA64:
            return "64-bit ARM";
        case 0x1C4:
            return "32-bit ARM";
        default:
            return "machine 0x" + [&] {
                char text[16];
                std::snprintf(text, sizeof text, "%X", machine);
                return std::string(text);
            }();
    }
}

// The lists in pe are appended to and not cleared, so the caller passes a fresh PeFile.
bool ReadPeFile(const std::string& path, PeFile& pe, std::string& error) {
    // A folder or a device (Wine names /dev/null so) is named as such, not read as a DLL.
    if (const std::string why = NotARegularFile(path); !why.empty()) {
        return (error = path + ": " + why + ", not a DLL file", false);
    }
    std::string data;
    if (!ReadWholeFile(path, data, error)) return false;
    if (data.empty()) return (error = path + ": an empty file, not a DLL", false);
    const Bytes b(data);
    if (!b.Has(0, 64) || data[0] != 'M' || data[1] != 'Z') {
        error = path + ": not a Windows DLL (no MZ header)";
        return false;
    }
    // The four bytes at 0x3C, the last of the 64 just checked, say where the PE header starts.
    const std::uint32_t pe0 = b.U32(0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte file header, so the fields up to pe0 + 22
    // read below are present.
    if (!b.Has(pe0, 24) || std::memcmp(data.data() + pe0, "PE\0\0", 4) != 0) {
        error = path + ": not a Windows DLL (no PE header)";
        return false;
    }
    pe.isPe = true;
    pe.machine = b.U16(pe0 + 4);
    const unsigned sections = b.U16(pe0 + 6);
    const unsigned optionalSize = b.U16(pe0 + 20);
    pe.isDll = (b.U16(pe0 + 22) & 0x2000) != 0;
    pe.timeDateStamp = b.U32(pe0 + 8);
    const std::size_t opt = pe0 + 24;
    const unsigned magic = b.U16(opt);
    pe.is64 = magic == 0x20B;
    // At 56 in both formats. The stack and heap sizes after it are wider in the 64-bit one, which
    // moves the directory count from 92 to 108 and the directories from 96 to 112.
    pe.sizeOfImage = b.U32(opt + 56);
    const std::size_t dirs = opt + (pe.is64 ? 112 : 96);
    const unsigned dirCount = b.U32(opt + (pe.is64 ? 108 : 92));

    std::vector<Section> table;
    const std::size_t sec0 = opt + optionalSize;
    // Stops at the first header that does not fit; Damage is given the declared count, so the
    // shortfall is still reported.
    for (unsigned i = 0; i < sections && b.Has(sec0 + i * kSectionHeaderBytes, kSectionHeaderBytes);
         ++i) {
        const std::size_t s = sec0 + i * kSectionHeaderBytes;
        // A name that fills its 8 bytes has no terminator, and CString would run on into the next
        // field; hence the cut.
        table.push_back({b.CString(s).substr(0, kSectionNameBytes), b.U32(s + 12), b.U32(s + 8),
                         b.U32(s + 20), b.U32(s + 16)});
    }
    pe.damage =
        pe0 + kPeSignatureAndFileHeader + optionalSize > data.size()
            ? "its optional header runs past the file's end at byte " + std::to_string(data.size())
            : Damage(table, sections, sec0 + sections * kSectionHeaderBytes, b.U32(opt + 60),
                     data.size());
    // With a section at address 0x1000 and file offset 0x400, address 0x1234 gives 0x634. Testing
    // rva >= virtualAddress first keeps the unsigned subtraction from wrapping.
    auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
        for (const Section& s : table) {
            const std::uint32_t size = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
                return s.rawOffset + (rva - s.virtualAddress);
            }
        }
        return static_cast<std::size_t>(-1);
    };

    if (dirCount > 0) {
        const std::size_t exportDir = offsetOf(b.U32(dirs));
        if (b.U32(dirs) != 0 && b.Has(exportDir, 40)) {
            const std::uint32_t names = b.U32(exportDir + 24);
            const std::size_t nameTable = offsetOf(b.U32(exportDir + 32));
            // The name table holds addresses, not text, so each entry goes through offsetOf again.
            // The cap bounds the work when a damaged file claims billions of names.
            for (std::uint32_t i = 0; i < names && i < 65536 && b.Has(nameTable + i * 4, 4); ++i) {
                pe.exports.push_back(b.CString(offsetOf(b.U32(nameTable + i * 4))));
            }
        }
    }
    if (dirCount > 1) {
        const std::uint32_t importRva = b.U32(dirs + 8);
        std::size_t desc = offsetOf(importRva);
        for (int i = 0; importRva != 0 && i < 4096 && b.Has(desc, 20); ++i, desc += 20) {
            const std::uint32_t nameRva = b.U32(desc + 12);
            // The list has no count: an all-zero descriptor ends it.
            if (nameRva == 0 && b.U32(desc) == 0 && b.U32(desc + 16) == 0) break;
            pe.imports.push_back(b.CString(offsetOf(nameRva)));
            // The functions imported by name: the lookup table, or the address table before
            // binding when there is none.
            const std::uint32_t lookup = b.U32(desc) != 0 ? b.U32(desc) : b.U32(desc + 16);
            const std::size_t entry = pe.is64 ? 8 : 4;
            std::size_t at = offsetOf(lookup);
            for (int k = 0; lookup != 0 && k < 65536 && b.Has(at, entry); ++k, at += entry) {
                const std::uint32_t low = b.U32(at);
                const std::uint32_t high = pe.is64 ? b.U32(at + 4) : 0;
                if (low == 0 && high == 0) break;
                // The top bit marks an import by number, which has no name to list: bit 63 of an
                // 8-byte entry, seen here as bit 31 of high, or bit 31 of a 4-byte one.
                const bool byOrdinal =
                    pe.is64 ? (high & 0x80000000u) != 0 : (low & 0x80000000u) != 0;
                if (!byOrdinal) pe.importedFunctions.push_back(b.CString(offsetOf(low) + 2));
            }
        }
    }
    return true;
}

}  // namespace atshost
