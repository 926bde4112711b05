/*
 * Copies records into two static areas, one for the vehicle's state and one for the other records,
 * and later looks for changed canary bytes around them. CopyRecord comes before RecordIntact, with
 * the same area and size, because the unused room behind a short record counts as canary too.
 * Nothing here locks the areas.
 */
#include "host/win32/RecordCopies.h"

#include <cstring>

#include "abi/HostRecords.h"

namespace atshost {

namespace {

constexpr std::size_t kBefore = 64;
constexpr std::size_t kRoom = 48;  // the largest record, rounded up to 16 bytes
constexpr std::size_t kAfter = 4096;
constexpr unsigned char kCanary = 0xC5;
static_assert(sizeof(ats::VehicleState) <= kRoom && sizeof(ats::VehicleSpec) <= kRoom &&
              sizeof(ats::BeaconData) <= kRoom);

struct alignas(16) Area {
    unsigned char before[kBefore];
    unsigned char record[kRoom];
    unsigned char after[kAfter];
};
static_assert(offsetof(Area, record) % 16 == 0);

Area areas[2];
bool filled = false;

// The first use of either area fills both.
Area& AreaOf(RecordCopy which) {
    if (!filled) {
        std::memset(areas, kCanary, sizeof areas);
        filled = true;
    }
    return areas[which == RecordCopy::kVehicle ? 0 : 1];
}

}  // namespace

void* CopyRecord(RecordCopy which, const void* from, std::size_t size) {
    Area& a = AreaOf(which);
    std::memcpy(a.record, from, size);
    // Renewed on each copy, since a longer record may have lain here before. size must not exceed
    // kRoom, or the subtraction wraps.
    std::memset(a.record + size, kCanary, kRoom - size);
    return a.record;
}

void* VehicleCopy() { return AreaOf(RecordCopy::kVehicle).record; }

bool RecordIntact(RecordCopy which, std::size_t size, long& offset) {
    Area& a = AreaOf(which);
    bool intact = true;
    // The nearest written byte on either side: past the record first, where such writes go.
    for (std::size_t i = size; i < kRoom + kAfter && intact; ++i) {
        const unsigned char b = i < kRoom ? a.record[i] : a.after[i - kRoom];
        if (b != kCanary) intact = false, offset = static_cast<long>(i);
    }
    // Walks away from the record: before[63] is reported as -1, before[0] as -64.
    for (std::size_t i = kBefore; i > 0 && intact; --i) {
        if (a.before[i - 1] != kCanary)
            intact = false, offset = -static_cast<long>(kBefore - i + 1);
    }
    // Without this the next check would report the same write again.
    if (!intact) {
        std::memset(a.before, kCanary, kBefore);
        std::memset(a.record + size, kCanary, kRoom - size);
        std::memset(a.after, kCanary, kAfter);
    }
    return intact;
}

std::string RecordName(RecordCopy which, std::size_t size) {
    // Both other kinds share kOther, so only the size tells them apart.
    const char* what = which == RecordCopy::kVehicle      ? "vehicle-state"
                       : size == sizeof(ats::VehicleSpec) ? "vehicle-spec"
                                                          : "beacon";
    return "its " + std::to_string(size) + "-byte " + what + " record";
}

}  // namespace atshost
