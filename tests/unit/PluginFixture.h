// A fresh plug-in for every test, driven through the exported functions as the host drives it,
// with host arrays that start every frame full of a marker so that unwritten slots show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "abi/Exports.h"
#include "state/LoadValues.h"
#include "state/PluginState.h"

namespace atstest {

inline constexpr std::int32_t kMarker = 0x7A7A7A7A;
using ats::kHostArraySize;
inline constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kBelow132 = 131.99998474121094f;  // the largest float below 132
inline constexpr float kBelow40 = 39.999996185302734f;   // the largest float below 40

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override { ats::RestoreLoadValues(); }

    static const ats::PluginState& State() { return ats::pluginState; }

    ats::HandleCommand Frame(std::int32_t time, float speed = 0.0f) {
        for (int i = 0; i < kHostArraySize; ++i) {
            panel[i] = kMarker;
            sound[i] = kMarker;
        }
        ats::VehicleState vehicle{};
        vehicle.speed = speed;
        vehicle.time = time;
        command = Elapse(vehicle, panel, sound);
        return command;
    }

    // Frames at a fixed interval, from first up to and including last.
    void Frames(std::int32_t first, std::int32_t last, std::int32_t step, float speed = 0.0f) {
        for (std::int32_t t = first; t <= last; t += step) Frame(t, speed);
    }

    static void Press(std::int32_t key) {
        KeyDown(key);
        KeyUp(key);
    }

    // A vehicle with 8 service notches, started with the given handle position.
    static void StartVehicle(std::int32_t position = 0) {
        SetVehicleSpec({8, 0, 0, 0, 0});
        Initialize(position);
    }

    // The slots of an array the last frame wrote, that is, those that no longer hold the marker.
    static std::set<int> Written(const std::int32_t* array) {
        std::set<int> slots;
        for (int i = 0; i < kHostArraySize; ++i) {
            if (array[i] != kMarker) slots.insert(i);
        }
        return slots;
    }

    std::int32_t panel[kHostArraySize] = {};
    std::int32_t sound[kHostArraySize] = {};
    ats::HandleCommand command{};
};

}  // namespace atstest
