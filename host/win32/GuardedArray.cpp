/*
 * Commits a run of pages, closes the first and the last, and places the array in between so that
 * one of its ends touches a closed page. An overrun at that end faults at once; Verify looks
 * afterwards for writes that did not fault. It relies on VirtualAlloc handing out zeroed pages, so
 * a nonzero word outside the array means somebody wrote there. After Retire the whole block is
 * closed, and Verify then checks only that it still is.
 */
#include "host/win32/GuardedArray.h"

#include <windows.h>

#include <cstring>

namespace atshost {

GuardedArray::GuardedArray(const char* name, int size, Against against) : name_(name), size_(size) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    const std::size_t dataBytes = static_cast<std::size_t>(size) * sizeof(std::int32_t);
    // Rounds up to whole pages. With 256 elements and 4096-byte pages, 1024 bytes take 1 page and
    // the block 3; against the end, data_ is base_ + 7168, and element 256 falls on base_ + 8192,
    // the first byte of the closing page.
    const std::size_t dataPages = (dataBytes + page_ - 1) / page_;
    bytes_ = (dataPages + 2) * page_;
    base_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, bytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
    VirtualProtect(base_ + page_ + dataPages * page_, page_, PAGE_NOACCESS, &old);
    unsigned char* start =
        against == Against::kStart ? base_ + page_ : base_ + page_ + dataPages * page_ - dataBytes;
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
    // Rounds down, not toward zero: byte offsets -1 to -4 give -1 and -5 gives -2. Plain division
    // would report a byte just before the array as element 0.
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

void GuardedArray::Retire() {
    // The pages stay allocated until the destructor, so no later allocation can take these
    // addresses and a pointer the plug-in kept still faults here.
    retired_ = true;
    DWORD old;
    VirtualProtect(base_, bytes_, PAGE_NOACCESS, &old);
}

bool GuardedArray::Untouched(const unsigned char* from, std::size_t bytes, const char* where,
                             GuardDamage& damage) const {
    for (std::size_t at = 0; at < bytes; at += sizeof(std::uint32_t)) {
        std::uint32_t word;
        std::memcpy(&word, from + at, sizeof word);
        if (word == 0) continue;
        damage.address = reinterpret_cast<std::uintptr_t>(from + at);
        Names(damage.address, damage.slot);
        // A text already set by Inaccessible stays, since it says more than the place alone.
        if (damage.how.empty()) damage.how = where;
        return false;
    }
    return true;
}

bool GuardedArray::Inaccessible(const unsigned char* from, std::size_t bytes, const char* where,
                                GuardDamage& damage) const {
    MEMORY_BASIC_INFORMATION m{};
    if (VirtualQuery(from, &m, sizeof m) == 0) return true;
    // RegionSize counts only adjoining pages with the same protection, so opening one page in the
    // middle of a retired array shortens the region and is noticed.
    if (m.State == MEM_COMMIT && m.Protect == PAGE_NOACCESS && m.RegionSize >= bytes) return true;
    damage.unprotected = true;
    damage.how = std::string(where) + " was made accessible during the call";
    // What was written there shows now that it can be read.
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (m.State == MEM_COMMIT && (m.Protect & readable) != 0 && (m.Protect & PAGE_GUARD) == 0) {
        // Stops at the end of the region, because the pages after it may have another protection
        // and reading them could fault.
        Untouched(from, bytes < m.RegionSize ? bytes : m.RegionSize, where, damage);
    }
    return false;
}

bool GuardedArray::Verify(GuardDamage& damage) const {
    damage = GuardDamage{};
    // Comes first because a retired array's pages cannot be read: the word scans below would fault
    // in the host.
    if (retired_) return Inaccessible(base_, bytes_, "the freed array", damage);
    const std::size_t dataPages = bytes_ / page_ - 2;
    const unsigned char* pages = base_ + page_;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(data_);
    const unsigned char* end = start + static_cast<std::size_t>(size_) * sizeof(std::int32_t);
    return Inaccessible(base_, page_, "the guard page before the array", damage) &&
           Inaccessible(pages + dataPages * page_, page_, "the guard page after the array",
                        damage) &&
           Untouched(pages, static_cast<std::size_t>(start - pages), "before the array", damage) &&
           Untouched(end, static_cast<std::size_t>(pages + dataPages * page_ - end),
                     "after the array", damage);
}

}  // namespace atshost
