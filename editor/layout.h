// The editor's fixed panel: title, group label, six knobs and their captions.
#pragma once

#include "engine/plugin_core.h"

namespace corvane {

// Builds the fourteen controls in the engine's storage and sets the editor
// colours. Appends to the list, so it runs once per core (the editor's first
// open).
void layoutControls(PluginCore& core);

}  // namespace corvane
