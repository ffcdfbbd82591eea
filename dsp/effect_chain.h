// The fixed chain after the voice mix: split into main and side path, colour
// the side path, mix it back, filter and saturate the main path, pan to both
// outputs.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/units.h"
#include "dsp/waveshaper.h"

namespace corvane {

// What the chain reads besides its stages: program fields and channel 1's pan.
struct ChainRouting {
  int8_t crossMix;   // percent of the side path added to the main path
  int8_t delayTime;  // > 0: level delay on the side path, else on the main path
  int8_t lfoDepth;   // > 0: ensemble on the side path, else on the main path
  float firstOutputGain;
  float secondOutputGain;
};

constexpr float kChainSplitGain = 0.5f;  // each path starts from half the mix

struct ChainStages {
  Biquad* bandFilter;
  LevelDelay* levelDelay;
  Ensemble* ensemble;
  Biquad* highPass;
  Biquad* lowPass;
  const Waveshaper* shaper;
};

// out1 holds the voice mix on entry; both hold the finished samples on return.
// n <= 0 does nothing.
void runEffectChain(const ChainStages& stages, const ChainRouting& routing, float* out1,
                    float* out2, int32_t n);

}  // namespace corvane
