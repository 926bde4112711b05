// The drives the benchmarks and the instruction counts measure, played on any plug-in through the
// host's sixteen calls: the linked logic, or a DLL mapped as it ships. Each frame's outputs fold
// into a checksum, so that two builds playing the same drive can be shown to answer alike.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/calls/Plugin.h"
#include "abi/HostRecords.h"

namespace atsbench {

enum class Drive {
    kIdle,       // started, nothing switched on, standing with the doors open
    kSteady,     // traction on, notch 4 at 100 km/h
    kOverspeed,  // the steady drive at 135 km/h, under supervision
    kUnpowered,  // started with the handles removed: emergency brake on every frame
    kBusy,       // every cab function working and a key pressed or released before every frame
    kRestart,    // the steady drive, restarted from a changing handle position every few frames
};

struct DriveName {
    const char* name;
    Drive drive;
};
inline constexpr DriveName kDriveNames[] = {
    {"idle", Drive::kIdle},           {"steady", Drive::kSteady}, {"overspeed", Drive::kOverspeed},
    {"unpowered", Drive::kUnpowered}, {"busy", Drive::kBusy},     {"restart", Drive::kRestart},
};

inline bool FindDrive(const char* name, Drive& drive) {
    for (const DriveName& d : kDriveNames) {
        if (std::strcmp(d.name, name) == 0) {
            drive = d.drive;
            return true;
        }
    }
    return false;
}

inline constexpr std::int32_t kFrameMs = 16;
inline constexpr int kRestartEvery = 8;  // frames

struct Host {
    std::int32_t panel[ats::kHostArraySize] = {};
    std::int32_t sound[ats::kHostArraySize] = {};
    std::int32_t time = 0;
    std::uint32_t frame = 0;
    std::uint64_t checksum = 14695981039346656037u;  // FNV-1a
};

inline void StartDrive(atshost::Plugin& p, Drive drive) {
    p.Load();
    p.SetVehicleSpec({8, 5, 4, 7, 10});
    p.Initialize(drive == Drive::kUnpowered ? ats::kStartHandlesRemoved : ats::kStartServiceBrake);
    if (drive == Drive::kIdle) return;
    p.SetPower(4);
    p.SetBrake(0);
    p.DoorClose();
    p.KeyDown(9);
    if (drive == Drive::kBusy) {
        p.KeyDown(7);
        p.KeyDown(8);
        p.KeyDown(10);
    }
}

inline float SpeedOf(Drive drive, std::uint32_t frame) {
    switch (drive) {
        case Drive::kIdle:
            return 0.0f;
        case Drive::kOverspeed:
            return 135.0f;
        case Drive::kUnpowered:
            return 60.0f;
        case Drive::kBusy:
            return frame % 2 != 0 ? 135.0f : 30.0f;
        default:
            return 100.0f;
    }
}

// The host's calls before one frame, as the drive makes them.
inline void BeforeFrame(atshost::Plugin& p, Host& h, Drive drive) {
    if (drive == Drive::kBusy) {
        // Sequence forward and back in turn, one key event before every frame.
        const std::int32_t key = h.frame % 4 < 2 ? 0 : 2;
        if (h.frame % 2 == 0) {
            p.KeyDown(key);
        } else {
            p.KeyUp(key);
        }
        if (h.frame % 300 == 0) p.KeyDown(9);
    }
    if (drive == Drive::kRestart && h.frame % kRestartEvery == 0) {
        p.Initialize(static_cast<std::int32_t>(h.frame / kRestartEvery % 3));
    }
}

inline ats::HandleCommand PlayFrame(atshost::Plugin& p, Host& h, Drive drive) {
    ++h.frame;
    BeforeFrame(p, h, drive);
    ats::VehicleState v{};
    v.speed = SpeedOf(drive, h.frame);
    v.time = h.time += kFrameMs;
    return p.Elapse(v, h.panel, h.sound);
}

// FNV-1a over 32-bit words.
inline void Fold(Host& h, const std::int32_t* words, int count) {
    for (int i = 0; i < count; ++i) {
        h.checksum = (h.checksum ^ static_cast<std::uint32_t>(words[i])) * 1099511628211u;
    }
}

inline void FoldFrame(Host& h, const ats::HandleCommand& c) {
    const std::int32_t command[] = {c.brake, c.power, c.reverser, c.constantSpeed};
    Fold(h, command, 4);
    Fold(h, h.panel, ats::kHostArraySize);
    Fold(h, h.sound, ats::kHostArraySize);
}

}  // namespace atsbench
