// One array of the host, alone between an inaccessible page before and one after, and pushed
// against one of them so that the first element beyond that end faults where it is written: the
// validator's arrays and those of a supervised run. What lies around the array (the guard pages
// and the unused part of its own pages) holds zeros, so that Verify can tell, after a call, a write
// there that no fault stopped: one into the unused part, or one into a guard page that a handler
// of the plug-in's made accessible to hide its fault.
#pragma once

#include <cstdint>
#include <string>

namespace atshost {

// The first word written around an array, as Verify finds it.
struct GuardDamage {
    std::uintptr_t address = 0;  // of the word; 0 when only a guard page's protection changed
    std::string slot;            // "panel[300]", or "" when address is 0
    bool unprotected = false;    // a guard page had been made accessible
    std::string how;             // "the guard page after the array was made accessible", ...
};

class GuardedArray {
  public:
    enum class Against { kEnd, kStart };
    GuardedArray(const char* name, int size, Against against);
    ~GuardedArray();
    GuardedArray(const GuardedArray&) = delete;
    GuardedArray& operator=(const GuardedArray&) = delete;

    std::int32_t* data() const { return data_; }
    int size() const { return size_; }
    // The element an address falls on when it lies in the guard pages (-1 before the start).
    bool Index(std::uintptr_t address, long long& index) const;
    // The same as the slot's name: "panel[-1]".
    bool Names(std::uintptr_t address, std::string& slot) const;
    // Makes the whole array inaccessible, as a host that frees it after the call.
    void Retire();

    // False, with what was found, when the guard pages are not inaccessible any more or a word
    // around the array (or anywhere in a retired array) is no longer zero. Asks the memory
    // manager for each guard page's protection, which costs far more than a frame's call: a run
    // verifies now and then, the validator after each call.
    bool Verify(GuardDamage& damage) const;

  private:
    bool Untouched(const unsigned char* from, std::size_t bytes, const char* where,
                   GuardDamage& damage) const;
    bool Inaccessible(const unsigned char* from, std::size_t bytes, const char* where,
                      GuardDamage& damage) const;

    bool retired_ = false;
    const char* name_;
    int size_;
    unsigned char* base_ = nullptr;
    std::size_t page_ = 0;
    std::size_t bytes_ = 0;
    std::int32_t* data_ = nullptr;
};

}  // namespace atshost
