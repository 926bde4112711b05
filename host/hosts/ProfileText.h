// The host profiles in words, made from the profile table itself so that the words cannot drift
// from what the run does: each behaviour of a profile with its source, as `atshost run --host
// NAME --explain` prints it and as the README's table of hosts shows all of them (a test holds
// the README to TableOfHosts).
#pragma once

#include <string>

#include "host/hosts/HostProfile.h"

namespace atshost {

// What the profile does for behaviour b, in a sentence or two.
std::string Describe(const HostProfile& profile, Behaviour b);

// "code: LegacyPlugin.cs:235-250", "docs: ...", "unverified: closed source ...".
std::string SourceText(const Source& source);

// Every behaviour of the profile with its source, then where the code sources are.
std::string ExplainProfile(const HostProfile& profile);

// The README's table of every profile: a row per behaviour, a column per profile (profiles alike
// in every row share one), each cell what the profile does and its source; then what the
// unverified rows rest on.
std::string TableOfHosts();

// What becomes of the train under this host when the plug-in faults, as a clause to end the
// fault's message ("; under openbve-proxy ..."); empty where it is not known.
std::string FaultConsequence(const HostProfile& profile);

}  // namespace atshost
