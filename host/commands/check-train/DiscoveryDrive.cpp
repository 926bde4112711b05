#include "host/commands/check-train/DiscoveryDrive.h"

#include <cstdio>

#include "host/calls/Calls.h"

namespace atshost::checktrain {

namespace {

constexpr int kFrameMs = 20;  // 50 frames a second
constexpr int kSettleMs = 1000;
// Long enough for a held key's delays (the tone's loop at 421 ms, say) to come due.
constexpr int kKeyHeldMs = 1000;
constexpr int kAfterKeyMs = 500;
constexpr int kAfterEventMs = 500;
// openBVE sends the keys of its own commands (wipers, doors, headlights, ...) up to this code.
constexpr int kLastOpenBveKey = 38;
constexpr int kLastBve4Key = kKeyNameCount - 1;
constexpr int kSignalAspects = 6;  // 0 (stop) to 5
constexpr int kBeaconTypes = 6;    // 0 to 5, each from a signal at stop 600 m ahead
constexpr int kBeaconDistanceM = 600;
// Beyond the top speed of any line's train, so that every overspeed threshold is passed.
constexpr double kTopSpeedKmh = 360.0;
constexpr int kAccelerateMs = 60000;
constexpr int kBrakeMs = 30000;
constexpr const char* kRestarts[] = {"emergency", "removed", "service"};

// The scenario's lines, with the clock the frames have reached.
class DriveText {
  public:
    void Line(const std::string& line) { text_ += line + "\n"; }
    // Frames for ms from the last one, at speed, or from speed to to.
    void Frames(int ms, double speed) { Frames(ms, speed, speed); }
    void Frames(int ms, double speed, double to) {
        char line[128];
        std::snprintf(line, sizeof line, "frames %d %d %d %g %g", at_ + kFrameMs, at_ + ms,
                      kFrameMs, speed, to);
        Line(line);
        at_ += ms;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    int at_ = 0;
};

}  // namespace

std::string DiscoveryDriveText(const train::VehicleSpec& spec, std::string_view profile) {
    DriveText d;
    d.Line("# check-train's discovery drive: every slot the plug-in writes, and its values");
    if (!profile.empty()) d.Line("host " + std::string(profile));
    d.Line("load");
    d.Line("vehicle " + std::to_string(spec.brakeNotches) + " " +
           std::to_string(spec.powerNotches) + " " + std::to_string(spec.atsNotch) + " " +
           std::to_string(spec.b67Notch) + " " + std::to_string(spec.cars));
    d.Line("start service");
    d.Line("reverser 1");
    d.Line("frame 0 0");
    d.Frames(kSettleMs, 0);
    for (const char* door : {"door open", "door close"}) {
        d.Line(door);
        d.Frames(kSettleMs, 0);
    }
    const int lastKey = profile == "openbve" ? kLastOpenBveKey : kLastBve4Key;
    for (int key = 0; key <= lastKey; ++key) {
        d.Line("key down " + std::to_string(key));
        d.Frames(kKeyHeldMs, 0);
        d.Line("key up " + std::to_string(key));
        d.Frames(kAfterKeyMs, 0);
    }
    for (const char* horn : {"primary", "secondary", "music"}) {
        d.Line(std::string("horn ") + horn);
        d.Frames(kAfterEventMs, 0);
    }
    for (int aspect = 0; aspect < kSignalAspects; ++aspect) {
        d.Line("signal " + std::to_string(aspect));
        d.Frames(kAfterEventMs, 0);
    }
    for (int type = 0; type < kBeaconTypes; ++type) {
        d.Line("beacon " + std::to_string(type) + " 0 " + std::to_string(kBeaconDistanceM) + " 0");
        d.Frames(kAfterEventMs, 0);
    }
    d.Line("power " + std::to_string(spec.powerNotches));
    d.Frames(kAccelerateMs, 0, kTopSpeedKmh);
    d.Line("power 0");
    d.Line("brake " + std::to_string(spec.brakeNotches));
    d.Frames(kBrakeMs, kTopSpeedKmh, 0);
    d.Line("brake 0");
    d.Frames(kSettleMs, 0);
    for (const char* start : kRestarts) {
        d.Line(std::string("start ") + start);
        d.Frames(kSettleMs, 0);
    }
    return d.text();
}

}  // namespace atshost::checktrain
