#include "dsp/effect_chain.h"

namespace corvane {

void runEffectChain(const ChainStages& stages, const ChainRouting& routing, float* out1,
                    float* out2, int32_t n) {
  if (n <= 0 || out1 == nullptr || out2 == nullptr) return;

  for (int32_t i = 0; i < n; ++i) {
    const float v = out1[i];
    out1[i] = kChainSplitGain * v;
    out2[i] = kChainSplitGain * v;
  }

  if (stages.bandFilter != nullptr) runBiquad(*stages.bandFilter, out2, n);
  if (stages.levelDelay != nullptr) {
    runLevelDelay(*stages.levelDelay, routing.delayTime > 0 ? out2 : out1, n);
  }
  if (stages.ensemble != nullptr) {
    runEnsemble(*stages.ensemble, routing.lfoDepth > 0 ? out2 : out1, n);
  }

  const float crossMix = static_cast<float>(routing.crossMix);
  for (int32_t i = 0; i < n; ++i) out1[i] = crossMix * out2[i] * kPercent + out1[i];

  if (stages.highPass != nullptr) runBiquad(*stages.highPass, out1, n);
  if (stages.lowPass != nullptr) runBiquad(*stages.lowPass, out1, n);
  if (stages.shaper != nullptr) runWaveshaper(*stages.shaper, out1, n);

  for (int32_t i = 0; i < n; ++i) {
    out2[i] = routing.secondOutputGain * out1[i];
    out1[i] = routing.firstOutputGain * out1[i];
  }
}

}  // namespace corvane
