// The editor's fixed panel: title, group label, six knobs and their captions.
#pragma once

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"

namespace corvane {

// Builds the fourteen controls in the editor's storage and sets its colours;
// bound controls prime the core's parameter cache through the host's read.
// Appends to the list, so it runs once per editor state (the editor's first
// open).
void layoutControls(EditorState& state, PluginCore& core, EditorHost& host);

}  // namespace corvane
