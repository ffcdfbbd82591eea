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

// The chain's steps in their order. runEffectChain runs each over the whole
// stretch before the next; the fast chain (dsp/chain_kernels.cpp) runs them
// in fewer loops and checks, when it compiles, that its loops take them in
// this order: a new step goes into this list, both chains then follow.
enum class ChainStep : int8_t {
  split,       // both paths start from half the mix
  bandFilter,  // the side path
  levelDelay,  // the side path when delayTime > 0, else the main path
  ensemble,    // the side path when lfoDepth > 0, else the main path
  crossMix,    // crossMix percent of the side path into the main path
  highPass,    // the main path from here on
  lowPass,
  waveshaper,
  outputGains,  // the main path to both outputs, at their pan gains
};
inline constexpr ChainStep kChainSteps[] = {
    ChainStep::split,    ChainStep::bandFilter, ChainStep::levelDelay,
    ChainStep::ensemble, ChainStep::crossMix,   ChainStep::highPass,
    ChainStep::lowPass,  ChainStep::waveshaper, ChainStep::outputGains,
};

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
