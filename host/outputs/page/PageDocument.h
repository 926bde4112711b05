// The page's document: the HTML with its style, the recorded run as JSON (#run-data, assembled
// from the spooled series) and its script.
#pragma once

#include <cstdio>

#include "host/outputs/page/PageRecording.h"

namespace atshost::page {

// Writes the page of r, whose spool has finished, to out; r.spool.ok() says whether its data was
// all read back.
void WritePageDocument(std::FILE* out, Recording& r);

}  // namespace atshost::page
