/*
 * Overwrites the whole shared state with freshly initialized fields, sounds included.
 */
#include "state/LoadValues.h"

#include "state/PluginState.h"

namespace ats {

void RestoreLoadValues() { pluginState = PluginState{}; }

}  // namespace ats
