// Building the engine into a zeroed core and taking it down again.
#pragma once

#include "engine/plugin_core.h"

namespace corvane {

// Every note's frequency in hertz, filled once per module by the first
// construction and read by the sample-rate set-up.
extern float noteFrequency[128];

// Core construction after the shell has zeroed the core and set sample rate,
// block size, module path and MIDI channel defaults. Builds the engine.
// withEditor adds capability bit 2. Returns false, with nothing left allocated,
// when storage cannot be obtained (the shell then refuses to create the plug-in).
bool constructPluginCore(PluginCore& core, bool withEditor, ControlCallback loader);
// Frees the tables, the engine's members in reverse order and the engine.
void teardownPluginCore(PluginCore& core);

}  // namespace corvane
