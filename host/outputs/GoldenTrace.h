// The golden trace: a CSV trace recorded once that later runs' traces must equal, cell for cell.
#pragma once

#include <string>

namespace atshost {

// Whether the CSV trace at gotPath equals the golden one; if not, the first difference in
// difference ("frame 12, column sound[9]: golden 1, got 2").
bool SameTrace(const std::string& goldenPath, const std::string& gotPath, std::string& difference);

}  // namespace atshost
