// The first half of renderBlock: ramps and voices summed into one buffer.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace corvane {

// Advances the ramps and the sounding voices by n samples and writes the voice
// mix times the gain into mix. Without usable tables the voices still run
// their envelopes (so released notes end) but sound nothing.
void renderVoices(Engine& engine, float* mix, int32_t n);

// Moves a ramp one sample towards its target, landing on it exactly.
void advanceRamp(Ramp& ramp);

}  // namespace corvane
