// Pages that compare two runs: a run's page with its trace compared with a golden one (`atshost
// run --golden FILE --html PAGE`), and a page made from two traces alone (`atshost diff`). Both
// show the two runs on the same lanes, mark every frame and column where they differ and list
// the differences.
#pragma once

#include <string>

#include "host/outputs/page/Comparison.h"

namespace atshost {

// Adds to the page at pagePath, just written by the run of scenarioName, the comparison of its
// trace (traceCsv) with the golden one; the page is rewritten whole or not at all. False with the
// reason.
bool AddGoldenComparison(const std::string& pagePath, const std::string& scenarioName,
                         const std::string& traceCsv, const std::string& goldenCsv,
                         std::string& error);

// Compares the trace at aCsv with the one at bCsv into c (labelled "A" and "B"); with pagePath,
// also writes there the page of A with B compared. False with the reason.
bool DiffTraces(const std::string& aCsv, const std::string& bCsv, const std::string& pagePath,
                page::Comparison& c, std::string& error);

}  // namespace atshost
