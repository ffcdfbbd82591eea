// The voice's envelope generator: five levels, four held segments shaped by
// the engine's rise curve, a straight release, a time axis scaled by the key.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/program_record.h"

namespace corvane {

// Fills envelope `index` of the voice from already velocity/time-scaled
// parameters; returns 1 (and writes nothing) when index >= envelopeCount.
int32_t prepareEnvelope(Voice& voice, const EnvelopeParams& params, int32_t index,
                        const float* curve, int32_t curveSize);

// Level of envelope `index` at the voice's elapsed time and state; stored in
// levels[index] (and heldLevels[index] while held). 0 for a refused index.
float stepEnvelope(Voice& voice, int32_t index);

}  // namespace corvane
