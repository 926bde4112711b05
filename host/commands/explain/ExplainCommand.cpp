/*
 * Explains one recording: ObserveRecording turns it into a HostBehaviour, FitProfiles holds that
 * against the table of host profiles, and both results are printed together. Mistakes on the
 * command line are already reported by the parser, so its status is returned as it is.
 */
#include "host/commands/explain/ExplainCommand.h"

#include <cstdio>
#include <span>
#include <string>

#include "host/commands/explain/ExplainCommandLine.h"
#include "host/commands/explain/HostBehaviour.h"
#include "host/commands/explain/ProfileMatch.h"
#include "host/hosts/HostProfile.h"
#include "host/platform/ExitStatus.h"

namespace atshost {

int ExplainCommand(int argc, char** argv) {
    ExplainCommandLine c;
    if (const int status = ParseExplainCommandLine(argc, argv, c); status != kExitSuccess) {
        return status;
    }
    if (c.help) return (std::fputs(ExplainUsage(), stdout), kExitSuccess);
    HostBehaviour behaviour;
    std::string error;
    if (!ObserveRecording(c.recording, behaviour, error)) {
        std::fprintf(stderr, "atshost explain: %s\n", error.c_str());
        return kExitUnusable;
    }
    const std::vector<ProfileFit> fits = FitProfiles(
        behaviour,
        std::span<const HostProfile>(kHostProfiles, static_cast<std::size_t>(kHostProfileCount)));
    std::printf("recording: %s\n%s%s", c.recording.c_str(), DescribeBehaviour(behaviour).c_str(),
                DescribeFits(fits).c_str());
    // Reads the first fit alone, so it depends on FitProfiles putting the closest profile first.
    // The emptiness test must come before front().
    return !fits.empty() && fits.front().differences == 0 ? kExitSuccess : kExitFailed;
}

}  // namespace atshost
