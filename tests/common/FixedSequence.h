// A fixed sequence of host calls that works every export and every cab function, with its outputs
// written as text: the handle command and all 256 panel and sound elements of every frame. The
// native build and the DLL under Wine play the same sequence, and their texts must be identical.
#pragma once

#include <cstdio>

#include "host/calls/Plugin.h"

namespace atstest {

void PlayFixedSequence(atshost::Plugin& plugin, std::FILE* out);

}  // namespace atstest
