// One block of sound: the voices, then the effect chain, into the two outputs.
#pragma once

#include <cstdint>

#include "engine/plugin_core.h"

namespace corvane {

constexpr int32_t kBlockLimit = 1024;  // longest stretch one renderBlock covers

// Renders n samples of the voices and the effect chain into outputs[0] and
// outputs[1] (n <= kBlockLimit).
int32_t renderBlock(PluginCore& core, float** outputs, int32_t n);

}  // namespace corvane
