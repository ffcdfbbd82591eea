// Silencing the whole instrument at once, for a host that resets a plug-in or
// starts it afresh: what is heard next sounds as in a new instance.
#pragma once

#include "engine/plugin_core.h"

namespace corvane {

// Every voice idle, every filter, delay line and the ensemble silent with its
// sweep at the start, the gain and the bend at rest, the MIDI channels as
// construction leaves them. Programs, parameter settings, tables and the rate
// stay; nothing is allocated. Called under the update handshake like any
// change of engine state.
void clearSound(PluginCore& core);

}  // namespace corvane
