// How every caller outside the render sets a parameter: the host (on any of
// its threads, the audio thread included) and the editor.
#pragma once

#include <cstdint>

#include "core/update_gate.h"
#include "engine/parameters.h"

namespace corvane {

// Builds what the value needs (the carrier table for "Window", a filter
// design for "HPF" and "LPF") while only other changes are kept out, then
// holds the engine just to store it and swap it in; underHold runs inside
// that hold too, for the caches the host's read-backs share.
template <typename UnderHold>
void changeParameter(PluginCore& core, UpdateGate& gate, int32_t index, float value,
                     UnderHold&& underHold) {
  ChangeScope change(gate);
  StagedParameter staged;
  prepareParameter(core, index, value, staged);
  PublishScope publish(gate);
  publishParameter(core, staged);
  underHold();
}

}  // namespace corvane
