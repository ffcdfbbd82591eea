// What the plug-in tells its host on its own initiative: the changes the user
// makes in the editor, so that the host can record a knob's moves as
// automation, keep its own view of the parameters current and know that the
// project changed. Only the editor's handlers and the sound-design loader send
// them, on the user-interface thread: never the audio thread, and never a
// parameter the host itself set.
#pragma once

#include <cstdint>

#include "editor/editor_host.h"
#include "engine/plugin_core.h"

namespace corvane {

// Tells the host of the plug-in that owns core. Hosts that answered the
// version query with less than 2400 are told nothing: the calls are VST 2.4's.
void tellHost(PluginCore& core, HostNote note, int32_t index = 0, float value = 0.0f);

}  // namespace corvane
