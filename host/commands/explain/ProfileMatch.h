// What a recording shows, held against each host profile of the table (host/hosts/), row by row:
// one row per field of HostProfile that a recording can show, judged from the host's behaviour
// alone, so that a profile added to the table is matched as the others are. Each profile gets,
// per row, "the same", "consistent" (nothing against it, nothing for it), "differs" with why, or
// "not seen"; the profile with fewest differences and then most rows the same is the match.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/commands/explain/HostBehaviour.h"
#include "host/hosts/HostProfile.h"

namespace atshost {

enum class Verdict : std::uint8_t { kSame, kConsistent, kDiffers, kUnseen };

struct Judged {
    Verdict verdict;
    std::string why;  // for kDiffers: what the recording shows against the profile
};

struct ProfileRow {
    const char* name;   // "version check"
    const char* field;  // the HostProfile field it holds the recording against
    Judged (*judge)(const HostBehaviour& b, const HostProfile& p);
};

// The rows, in the order of HostProfile's fields.
std::span<const ProfileRow> ProfileRows();

struct ProfileFit {
    const HostProfile* profile;
    std::vector<Judged> rows;  // in the order of ProfileRows()
    int differences = 0, same = 0;
};

// Every profile of profiles judged, best first.
std::vector<ProfileFit> FitProfiles(const HostBehaviour& b, std::span<const HostProfile> profiles);

// The table of rows and profiles, then the best match and each profile's differences.
std::string DescribeFits(const std::vector<ProfileFit>& fits);

}  // namespace atshost
