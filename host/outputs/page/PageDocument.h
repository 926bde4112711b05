// The page's document: the HTML with its style, the recorded run as JSON (#run-data, assembled
// from the spooled series), the comparison with another run where there is one (#compare-data),
// and its script.
#pragma once

#include <cstdio>

#include "host/outputs/page/Comparison.h"
#include "host/outputs/page/PageRecording.h"

namespace atshost::page {

// Writes the page of r, whose spool has finished, to out, with the comparison when given (its
// recording's spool finished too); each spool's ok() says whether its data was all read back.
void WritePageDocument(std::FILE* out, Recording& r, Comparison* comparison = nullptr);

// The comparison's element (#compare-data) alone, as the page carries it after #run-data.
void WriteComparisonElement(std::FILE* out, Comparison& c);

}  // namespace atshost::page
