#include "tests/common/FixedSequence.h"

#include <cinttypes>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace atstest {

namespace {

constexpr int kArraySize = ats::kHostArraySize;
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

class Recorder {
  public:
    Recorder(atshost::Plugin& plugin, std::FILE* out) : plugin_(plugin), out_(out) {}

    // Each frame starts from arrays filled with a marker that changes from frame to frame, so the
    // text also shows exactly which slots a frame wrote.
    void Frame(std::int32_t time, float speed) {
        ++frame_;
        for (int i = 0; i < kArraySize; ++i) {
            panel_[i] = static_cast<std::int32_t>(0x5A000000 + frame_ * 1000 + i);
            sound_[i] = static_cast<std::int32_t>(0x3C000000 + frame_ * 1000 + i);
        }
        ats::VehicleState vehicle{frame_ * 12.5, speed, time, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, -6.0f};
        const ats::HandleCommand c = plugin_.Elapse(vehicle, panel_, sound_);
        std::fprintf(out_, "%d t=%" PRId32 " cmd %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " |",
                     frame_, time, c.brake, c.power, c.reverser, c.constantSpeed);
        for (int i = 0; i < kArraySize; ++i) std::fprintf(out_, " %" PRId32, panel_[i]);
        std::fprintf(out_, " |");
        for (int i = 0; i < kArraySize; ++i) std::fprintf(out_, " %" PRId32, sound_[i]);
        std::fprintf(out_, "\n");
    }

    void Frames(std::int32_t from, std::int32_t to, std::int32_t step, float speed) {
        for (std::int32_t t = from; t <= to; t += step) Frame(t, speed);
    }

    void Press(std::int32_t key) {
        plugin_.KeyDown(key);
        plugin_.KeyUp(key);
    }

    void Version() { std::fprintf(out_, "version %" PRId32 "\n", plugin_.GetPluginVersion()); }

  private:
    atshost::Plugin& plugin_;
    std::FILE* out_;
    int frame_ = 0;
    std::int32_t panel_[kArraySize] = {};
    std::int32_t sound_[kArraySize] = {};
};

}  // namespace

void PlayFixedSequence(atshost::Plugin& p, std::FILE* out) {
    Recorder r(p, out);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float below132 = 131.99998474121094f;
    const float below40 = 39.999996185302734f;

    r.Version();
    // Frames before anything is set up: load values on every slot.
    r.Frame(0, 0.0f);
    r.Frame(16, 0.0f);

    p.Load();
    p.SetVehicleSpec({8, 5, 4, 7, 10});
    p.Initialize(0);
    p.SetReverser(1);
    r.Frames(100, 200, 50, 0.0f);

    // Brake supervision at the edges, powered.
    p.SetBrake(3);
    for (float v : {131.0f, below132, 132.0f, 200.0f, inf, nan, -inf, -132.0f}) r.Frame(300, v);
    p.SetBrake(9);
    r.Frame(310, 150.0f);  // the driver's emergency brake survives overspeed
    r.Frame(320, 20.0f);

    // The low-speed notch lamp.
    for (std::int32_t notch : {2, 3, kIntMax, -1}) {
        p.SetPower(notch);
        for (float v : {below40, 40.0f, -5.0f, nan}) r.Frame(330, v);
    }

    // Traction: on, doors open through the deadline, closed later, off again, twice in a frame.
    p.SetPower(4);
    p.DoorOpen();
    r.Frame(1000, 10.0f);
    p.KeyDown(9);
    r.Frames(1016, 5200, 1046, 10.0f);
    r.Frame(5199, 10.0f);
    r.Frame(5200, 10.0f);
    p.DoorClose();
    r.Frame(5216, 10.0f);
    r.Frame(5232, 10.0f);
    p.DoorOpen();
    r.Frame(5248, 10.0f);
    p.KeyDown(9);
    r.Frame(5264, 10.0f);
    p.KeyDown(9);
    p.KeyDown(9);
    p.KeyUp(9);
    r.Frame(5280, 10.0f);

    // The tone: press, loop start at 421, attack stop at 521, release; then a late first frame.
    p.KeyDown(10);
    r.Frames(5300, 5900, 50, 30.0f);
    r.Frame(5701, 30.0f);
    r.Frame(5801, 30.0f);
    p.KeyDown(10);
    p.KeyUp(10);
    r.Frame(5820, 30.0f);
    p.KeyUp(10);
    r.Frame(5840, 30.0f);
    p.KeyDown(10);
    r.Frame(6400, 30.0f);
    p.KeyUp(10);
    r.Frame(6416, 30.0f);

    // The sequence player: forward through every position and past the end, back, silently back.
    for (int i = 0; i < 15; ++i) {
        r.Press(0);
        r.Frame(6500 + i * 16, 40.0f);
    }
    r.Press(2);
    r.Frame(6800, 40.0f);
    r.Press(1);
    r.Frame(6816, 40.0f);
    p.KeyDown(0);
    r.Frame(6832, 40.0f);
    p.KeyUp(0);
    p.KeyUp(0);
    r.Frame(6848, 40.0f);
    for (int i = 0; i < 16; ++i) r.Press(2);
    r.Frame(6864, 40.0f);

    // The sweep at every rate, a rate change mid-sweep, switched off and on.
    r.Press(7);
    r.Frames(7000, 7000 + 40 * 16, 16, 50.0f);
    r.Press(8);
    r.Press(8);
    r.Frames(8000, 8000 + 40 * 16, 16, 50.0f);
    r.Press(8);
    r.Press(7);
    r.Frames(9000, 9100, 16, 50.0f);
    r.Press(7);
    r.Press(8);
    r.Frames(9200, 9300, 16, 50.0f);

    // Keys that are not in the table, and the calls that do nothing.
    for (std::int32_t key : {3, 4, 5, 6, 11, 15, 16, -1, kIntMin, kIntMax}) r.Press(key);
    p.HornBlow(1);
    p.SetSignal(4);
    p.SetBeaconData({1, 2, 3.0f, 4});
    r.Frame(9400, 60.0f);

    // Restarts: handles removed, then unlisted positions, with the clock set back.
    p.KeyDown(9);
    p.KeyDown(10);
    p.Initialize(2);
    r.Frame(100, 200.0f);
    r.Frame(4400, 0.0f);
    for (std::int32_t position : {1, 3, -1, kIntMax}) {
        p.Initialize(position);
        r.Frame(5000, 133.0f);
    }
    p.KeyUp(10);
    r.Frame(5016, 0.0f);

    // Arithmetic at the edges of the 32-bit range.
    p.SetVehicleSpec({kIntMax, 0, 0, 0, 0});
    p.Initialize(1);
    r.Frame(kIntMax - 100, 140.0f);
    p.KeyDown(9);
    p.KeyDown(9);
    p.KeyDown(10);
    r.Frame(kIntMax - 50, 0.0f);
    r.Frame(kIntMax, 0.0f);
    r.Frame(kIntMin, 0.0f);
    p.Dispose();

    // A fresh load brings back the load values.
    p.Reload();
    r.Version();
    r.Frame(0, 0.0f);
    r.Frame(16, 0.0f);
}

}  // namespace atstest
