// One array of the host, alone between an inaccessible page before and one after, and pushed
// against one of them so that the first element beyond that end faults where it is written: the
// validator's arrays and those of a supervised run.
#pragma once

#include <cstdint>
#include <string>

namespace atshost {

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

  private:
    bool retired_ = false;
    const char* name_;
    int size_;
    unsigned char* base_ = nullptr;
    std::size_t bytes_ = 0;
    std::int32_t* data_ = nullptr;
};

}  // namespace atshost
