#include "bench/PeImage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace atsbench {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = 0x8664;
constexpr std::uint16_t kOptionalMagic = 0x20B;  // PE32+
constexpr std::size_t kDataDirectoryOffset = 112;
#else
constexpr std::uint16_t kMachine = 0x14C;
constexpr std::uint16_t kOptionalMagic = 0x10B;  // PE32
constexpr std::size_t kDataDirectoryOffset = 96;
#endif
constexpr std::size_t kEntryPointOffset = 16;
constexpr std::size_t kSizeOfImageOffset = 56;
constexpr std::size_t kSizeOfHeadersOffset = 60;
constexpr std::size_t kSectionHeaderBytes = 40;
constexpr int kExportDirectory = 0;
constexpr int kImportDirectory = 1;
constexpr int kRelocationDirectory = 5;
constexpr unsigned kRelocationAbsolute = 0;
constexpr unsigned kRelocationHighLow = 3;
constexpr unsigned kRelocationDir64 = 10;
constexpr std::size_t kRelocationPageShift = 12;
constexpr std::size_t kImportDescriptorBytes = 20;
#if defined(__x86_64__)
using Thunk = std::uint64_t;
#define ATS_ENTRY_CALL __attribute__((ms_abi))
#else
using Thunk = std::uint32_t;
#define ATS_ENTRY_CALL __attribute__((stdcall))
#endif
constexpr Thunk kImportByOrdinal = Thunk{1} << (sizeof(Thunk) * 8 - 1);
using EntryCall = int(ATS_ENTRY_CALL*)(void* module, std::uint32_t reason, void* reserved);

// Reads little-endian integers at checked offsets; a read out of bounds marks the whole parse bad.
class Bytes {
  public:
    Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    template <typename T>
    T Get(std::size_t offset) {
        T value{};
        // Subtracting after the first test avoids the overflow that offset + sizeof(T) could have.
        // A failed read yields zero and bad_ stays set, so callers can read several fields and
        // test once.
        if (offset > size_ || size_ - offset < sizeof(T)) {
            bad_ = true;
            return value;
        }
        std::memcpy(&value, data_ + offset, sizeof(T));
        return value;
    }
    bool bad() const { return bad_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
    bool bad_ = false;
};

struct Directory {
    std::uint32_t rva, size;
};

}  // namespace

std::unique_ptr<PeImage> PeImage::Map(const std::string& path, std::string& error,
                                      ImportResolver imports) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = path + ": cannot be read";
        return nullptr;
    }
    Bytes f(file.data(), file.size());
    const std::uint32_t pe = f.Get<std::uint32_t>(0x3C);
    if (f.Get<std::uint16_t>(0) != 0x5A4D || f.Get<std::uint32_t>(pe) != 0x00004550) {
        error = path + ": not a PE file";
        return nullptr;
    }
    const std::size_t coff = pe + 4;
    const std::size_t optional = coff + 20;
    if (f.Get<std::uint16_t>(coff) != kMachine ||
        f.Get<std::uint16_t>(optional) != kOptionalMagic) {
        error = path + ": built for another machine than this loader";
        return nullptr;
    }
    const unsigned sectionCount = f.Get<std::uint16_t>(coff + 2);
    const std::size_t sectionTable = optional + f.Get<std::uint16_t>(coff + 16);
    const std::uintptr_t preferredBase =
        kMachine == 0x8664 ? static_cast<std::uintptr_t>(f.Get<std::uint64_t>(optional + 24))
                           : f.Get<std::uint32_t>(optional + 28);
    const std::uint32_t imageSize = f.Get<std::uint32_t>(optional + kSizeOfImageOffset);
    const std::uint32_t headerSize = f.Get<std::uint32_t>(optional + kSizeOfHeadersOffset);
    auto directory = [&](int index) {
        const std::size_t at =
            optional + kDataDirectoryOffset + 8 * static_cast<std::size_t>(index);
        return Directory{f.Get<std::uint32_t>(at), f.Get<std::uint32_t>(at + 4)};
    };
    if (f.bad() || headerSize > file.size() || headerSize > imageSize) {
        error = path + ": truncated headers";
        return nullptr;
    }

    std::unique_ptr<PeImage> image(new PeImage);
    // At the preferred base if it is free, so that usually nothing needs relocating.
    void* at = mmap(reinterpret_cast<void*>(preferredBase), imageSize,
                    PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) {
        error = path + ": cannot map " + std::to_string(imageSize) + " bytes";
        return nullptr;
    }
    image->base_ = static_cast<unsigned char*>(at);
    image->size_ = imageSize;
    image->path_ = path;
    unsigned char* base = image->base_;

    std::memcpy(base, file.data(), headerSize);
    for (unsigned i = 0; i < sectionCount; ++i) {
        const std::size_t h = sectionTable + kSectionHeaderBytes * i;
        const std::uint32_t virtualSize = f.Get<std::uint32_t>(h + 8);
        const std::uint32_t rva = f.Get<std::uint32_t>(h + 12);
        const std::uint32_t rawSize = f.Get<std::uint32_t>(h + 16);
        const std::uint32_t rawOffset = f.Get<std::uint32_t>(h + 20);
        const std::uint32_t copied =
            rawSize < virtualSize || virtualSize == 0 ? rawSize : virtualSize;
        if (f.bad() || rawOffset > file.size() || file.size() - rawOffset < copied ||
            rva > imageSize || imageSize - rva < copied) {
            error = path + ": section " + std::to_string(i + 1) + " lies outside the file or image";
            return nullptr;
        }
        std::memcpy(base + rva, file.data() + rawOffset, copied);
    }

    Bytes m(base, imageSize);
    const Directory importTable = directory(kImportDirectory);
    if (importTable.size != 0 && m.Get<std::uint32_t>(importTable.rva + 12) != 0 &&
        imports == nullptr) {
        error = path + ": imports other DLLs, which this loader does not resolve";
        return nullptr;
    }

    const std::uintptr_t delta = reinterpret_cast<std::uintptr_t>(base) - preferredBase;
    const Directory relocations = directory(kRelocationDirectory);
    for (std::uint32_t block = relocations.rva;
         delta != 0 && block + 8 <= relocations.rva + relocations.size;) {
        const std::uint32_t page = m.Get<std::uint32_t>(block);
        const std::uint32_t blockSize = m.Get<std::uint32_t>(block + 4);
        if (m.bad() || blockSize < 8) break;
        for (std::uint32_t e = block + 8; e + 2 <= block + blockSize; e += 2) {
            const std::uint16_t entry = m.Get<std::uint16_t>(e);
            const unsigned type = entry >> kRelocationPageShift;
            const std::uint32_t target = page + (entry & ((1u << kRelocationPageShift) - 1));
            if (type == kRelocationAbsolute) continue;
            if (type == kRelocationHighLow && target + 4 <= imageSize) {
                const std::uint32_t value =
                    m.Get<std::uint32_t>(target) + static_cast<std::uint32_t>(delta);
                std::memcpy(base + target, &value, sizeof value);
            } else if (type == kRelocationDir64 && target + 8 <= imageSize) {
                const std::uint64_t value = m.Get<std::uint64_t>(target) + delta;
                std::memcpy(base + target, &value, sizeof value);
            } else {
                error = path + ": relocation of type " + std::to_string(type) + " at " +
                        std::to_string(target) + " is not supported";
                return nullptr;
            }
        }
        block += blockSize;
    }
    const Directory exports = directory(kExportDirectory);
    if (m.bad() || exports.size == 0) {
        error = path + ": no export table";
        return nullptr;
    }
    if (importTable.size != 0 && !image->BindImports(imports, error)) return nullptr;
    return image;
}

// Each import descriptor names a DLL and its table of names, and the table the code calls
// through, which is filled with the addresses.
bool PeImage::BindImports(ImportResolver imports, std::string& error) {
    Bytes m(base_, size_);
    const std::uint32_t optional = m.Get<std::uint32_t>(0x3C) + 4 + 20;
    const std::uint32_t table =
        m.Get<std::uint32_t>(optional + kDataDirectoryOffset + 8 * kImportDirectory);
    for (std::uint32_t d = table;; d += kImportDescriptorBytes) {
        const std::uint32_t names = m.Get<std::uint32_t>(d);
        const std::uint32_t dllName = m.Get<std::uint32_t>(d + 12);
        const std::uint32_t bound = m.Get<std::uint32_t>(d + 16);
        if (m.bad()) break;
        if (dllName == 0) return true;
        if (dllName >= size_) break;
        const char* dll = reinterpret_cast<const char*>(base_ + dllName);
        for (std::uint32_t i = 0;; i += sizeof(Thunk)) {
            const Thunk entry = m.Get<Thunk>((names != 0 ? names : bound) + i);
            if (m.bad()) break;
            if (entry == 0) break;
            if ((entry & kImportByOrdinal) != 0 || entry + 2 >= size_) {
                error = path_ + ": imports from " + dll +
                        " by ordinal, which this loader does not resolve";
                return false;
            }
            const char* function = reinterpret_cast<const char*>(base_ + entry + 2);
            void* address = imports(dll, function);
            if (address == nullptr) {
                error = path_ + ": imports " + dll + "!" + function + ", which this loader lacks";
                return false;
            }
            const auto value = static_cast<Thunk>(reinterpret_cast<std::uintptr_t>(address));
            std::memcpy(base_ + bound + i, &value, sizeof value);
        }
    }
    error = path_ + ": its import table lies outside the image";
    return false;
}

bool PeImage::CallEntry(std::uint32_t reason) {
    Bytes m(base_, size_);
    const std::uint32_t optional = m.Get<std::uint32_t>(0x3C) + 4 + 20;
    const std::uint32_t entry = m.Get<std::uint32_t>(optional + kEntryPointOffset);
    if (m.bad() || entry == 0 || entry >= size_) return true;
    return reinterpret_cast<EntryCall>(base_ + entry)(base_, reason, nullptr) != 0;
}

PeImage::~PeImage() {
    if (base_ != nullptr) munmap(base_, size_);
}

// Reads the headers again from the mapped copy and scans the names in order. A name's position
// gives an ordinal, and that ordinal indexes the function table: if name 2 has ordinal 5, the
// address is functions[5]. Returns null if the name is absent or its entry lies outside the image.
void* PeImage::Export(const char* name) const {
    Bytes m(base_, size_);
    const std::uint32_t table = m.Get<std::uint32_t>(m.Get<std::uint32_t>(0x3C) + 4 + 20 +
                                                     kDataDirectoryOffset + 8 * kExportDirectory);
    const std::uint32_t nameCount = m.Get<std::uint32_t>(table + 24);
    const std::uint32_t functions = m.Get<std::uint32_t>(table + 28);
    const std::uint32_t names = m.Get<std::uint32_t>(table + 32);
    const std::uint32_t ordinals = m.Get<std::uint32_t>(table + 36);
    for (std::uint32_t i = 0; i < nameCount && !m.bad(); ++i) {
        const std::uint32_t nameRva = m.Get<std::uint32_t>(names + 4 * i);
        // The length limit keeps the comparison inside the image even if a name has no terminator.
        if (nameRva >= size_ || std::strncmp(reinterpret_cast<const char*>(base_ + nameRva), name,
                                             size_ - nameRva) != 0) {
            continue;
        }
        const std::uint16_t ordinal = m.Get<std::uint16_t>(ordinals + 2 * i);
        const std::uint32_t rva = m.Get<std::uint32_t>(functions + 4u * ordinal);
        return m.bad() || rva >= size_ ? nullptr : base_ + rva;
    }
    return nullptr;
}

}  // namespace atsbench
