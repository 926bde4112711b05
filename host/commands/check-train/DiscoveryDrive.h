// The discovery drive: a scenario made in memory that calls a plug-in as a simulator would over a
// short run touching what a plug-in may answer on its panel and sound slots: the load, the
// train's vehicle spec, a start, the doors, every ATS key pressed and held and let go, the horns,
// signals and beacons, speeds from standstill to beyond any line's limit and back, and a restart
// in each start position. It is played like any scenario of atshost run, so that what check-train
// records is what run would show.
#pragma once

#include <string>
#include <string_view>

#include "host/train/TrainDat.h"

namespace atshost::checktrain {

// The name the drive goes by in messages ("discovery drive:12: Elapse faulted: ...").
inline constexpr char kDriveName[] = "discovery drive";

// The vehicle spec a drive passes when the train gives none (a BVE 5/6 train's parameters are
// not read): eight brake notches, five power notches, one car.
inline constexpr train::VehicleSpec kDriveDefaultSpec{8, 5, 1, 6, 1};

// The drive as scenario text, played as the host profile named (empty: atshost's default, BVE 4);
// openBVE's profile also gets the ATS keys it adds beyond L (16 to 38).
std::string DiscoveryDriveText(const train::VehicleSpec& spec, std::string_view profile);

}  // namespace atshost::checktrain
