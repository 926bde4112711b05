/*
 * Lays an array out in pages of its own so that a stray access faults, then translates the
 * faulting address back into an element's name.
 */
#include "host/win32/GuardedArray.h"

#include <windows.h>

namespace atshost {

GuardedArray::GuardedArray(const char* name, int size, Against against) : name_(name), size_(size) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const std::size_t page = si.dwPageSize;
    const std::size_t dataBytes = static_cast<std::size_t>(size) * sizeof(std::int32_t);
    // Rounds up to whole pages: with 4096-byte pages, 256 elements take 1024 bytes, so one data
    // page and three in all. Against kEnd the data then starts 3072 bytes into its page.
    const std::size_t dataPages = (dataBytes + page - 1) / page;
    bytes_ = (dataPages + 2) * page;
    base_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_, page, PAGE_NOACCESS, &old);
    VirtualProtect(base_ + page + dataPages * page, page, PAGE_NOACCESS, &old);
    unsigned char* start =
        against == Against::kStart ? base_ + page : base_ + page + dataPages * page - dataBytes;
    data_ = reinterpret_cast<std::int32_t*>(start);
}

GuardedArray::~GuardedArray() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

bool GuardedArray::Index(std::uintptr_t address, long long& index) const {
    const auto base = reinterpret_cast<std::uintptr_t>(base_);
    if (address < base || address >= base + bytes_) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(data_);
    const long long offset = static_cast<long long>(address) - static_cast<long long>(start);
    // Rounds down, where plain division would round towards zero: offsets -1 to -4 give -1, and -5
    // gives -2.
    index = offset >= 0 ? offset / 4 : -((-offset + 3) / 4);
    return true;
}

bool GuardedArray::Names(std::uintptr_t address, std::string& slot) const {
    long long index = 0;
    if (!Index(address, index)) return false;
    slot = std::string(name_) + "[" + std::to_string(index) + "]" +
           (retired_ ? " of an earlier frame's array" : "");
    return true;
}

// The pages stay reserved until the destructor, so a late access still faults and Names can still
// identify it.
void GuardedArray::Retire() {
    retired_ = true;
    DWORD old;
    VirtualProtect(base_, bytes_, PAGE_NOACCESS, &old);
}

}  // namespace atshost
