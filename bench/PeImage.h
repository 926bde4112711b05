// A plug-in DLL mapped into this Linux process as Windows would map it, so that its code runs here
// exactly as it ships and callgrind can count its instructions. Enough of a loader for a plug-in
// that imports nothing: sections copied to their addresses, base relocations applied, exports
// found by name. Built for the machine of the DLL it maps (-m32 for i686, 64-bit for x86-64).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace atsbench {

class PeImage {
  public:
    // Maps the file afresh; on failure returns null and says why in error (file and reason).
    static std::unique_ptr<PeImage> Map(const std::string& path, std::string& error);
    ~PeImage();
    PeImage(const PeImage&) = delete;
    PeImage& operator=(const PeImage&) = delete;

    // The address of an exported function, or null when the DLL has no export of that name.
    void* Export(const char* name) const;

    // Where the image lies: every instruction of the DLL runs at an address in [Base, Base + Size).
    const void* Base() const { return base_; }
    std::size_t Size() const { return size_; }

  private:
    PeImage() = default;

    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace atsbench
