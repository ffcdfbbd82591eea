// The first half of renderBlock: ramps and voices summed into one buffer.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/engine.h"

namespace corvane {

constexpr float kLfoDisplacementPercent = kPercent;  // lfoDepth wobbles the displacement in percent
constexpr float kLfoPitchWobble = 0.000002f;  // and the plain oscillator's pitch by this much
constexpr int32_t kElapsedLimit = std::numeric_limits<int32_t>::max();

// Advances the ramps and the sounding voices by n samples and writes the voice
// mix times the gain into mix. Without usable tables the voices still run
// their envelopes (so released notes end) but sound nothing.
void renderVoices(Engine& engine, float* mix, int32_t n);

// Moves a ramp one sample towards its target, landing on it exactly.
void advanceRamp(Ramp& ramp);

}  // namespace corvane
