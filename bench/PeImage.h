// A plug-in DLL mapped into this Linux process as Windows would map it, so that its code runs here
// exactly as it ships and callgrind can count its instructions. Enough of a loader for a plug-in:
// sections copied to their addresses, base relocations applied, exports found by name, and the
// imports (the recorder's, from kernel32) bound to functions a resolver gives. Built for the
// machine of the DLL it maps (-m32 for i686, 64-bit for x86-64).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace atsbench {

// The address to bind an import by name to, or null where there is none.
using ImportResolver = void* (*)(const char* dll, const char* function);

class PeImage {
  public:
    // Maps the file afresh, binding its imports through imports (a DLL with imports and no
    // resolver is refused); on failure returns null and says why in error (file and reason).
    static std::unique_ptr<PeImage> Map(const std::string& path, std::string& error,
                                        ImportResolver imports = nullptr);
    ~PeImage();
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    // The address of an exported function, or null when the DLL has no export of that name.
    void* Export(const char* name) const;
    // Calls the DLL's entry point with the system's reason (1 attach, 0 detach) as Windows
    // does; returns what it returns, or true where the DLL has no entry point.
    bool CallEntry(std::uint32_t reason);
    void* base() const { return base_; }
    const std::string& path() const { return path_; }

    // Where the image lies: every instruction of the DLL runs at an address in [Base, Base + Size).
    const void* Base() const { return base_; }
    std::size_t Size() const { return size_; }

  private:
    PeImage() = default;
    bool BindImports(ImportResolver imports, std::string& error);

    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
    std::string path_;
};

}  // namespace atsbench
