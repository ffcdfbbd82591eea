// The rates the engine serves, and rebuilding everything that depends on one.
#pragma once

#include "engine/plugin_core.h"

namespace corvane {

// The rates the engine serves. Below 6.3 kHz the highest notes' periods round
// to no sample at all (8 kHz is the lowest rate in use). Above 384 kHz, the
// highest rate audio interfaces commonly run, nothing is gained: the slowest
// ensemble sweep (0.1 Hz) moves its phase by only four units in the last place
// per sample there, and the rise curve, the ensemble ring and the wavetables
// grow with the rate (a billion hertz asked for 316 MB and 1.4 s).
constexpr float kLowestSampleRate = 8000.0f;
constexpr float kHighestSampleRate = 384000.0f;
// True for a finite rate from kLowestSampleRate to kHighestSampleRate.
bool isServedSampleRate(float sampleRate);
// Everything that depends on the rate; ends with applyProgram(-1). Any rate
// is survived (the shell offers only served ones).
void setupSampleRate(PluginCore& core, float sampleRate);

}  // namespace corvane
