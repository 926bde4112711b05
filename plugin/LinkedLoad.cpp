/*
 * Overwrites the one state instance with a freshly built record.
 */
#include "plugin/LinkedLoad.h"

#include "plugin/PluginState.h"

namespace ats {

// Unlike Initialize, this also resets the cab functions and one-shot sounds.
void RestoreLoadValues() { pluginState = PluginState{}; }

}  // namespace ats
