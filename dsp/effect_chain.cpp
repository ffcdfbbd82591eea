/*
 * Runs the effect chain in place on two buffers, with out1 as the main path and out2 as the side
 * path until the last step turns them into the two outputs. Each step covers all n samples before
 * the next begins, so a stage sees its whole input finished. Stages whose pointer is null are
 * skipped and leave their path as it was.
 */
#include "dsp/effect_chain.h"

namespace corvane {

namespace {

// One step of the chain over the whole stretch.
void runStep(ChainStep step, const ChainStages& stages, const ChainRouting& routing, float* out1,
             float* out2, int32_t n) {
  switch (step) {
    case ChainStep::split:
      for (int32_t i = 0; i < n; ++i) {
        const float v = out1[i];
        out1[i] = kChainSplitGain * v;
        out2[i] = kChainSplitGain * v;
      }
      break;
    case ChainStep::bandFilter:
      if (stages.bandFilter != nullptr) runBiquad(*stages.bandFilter, out2, n);
      break;
    case ChainStep::levelDelay:
      if (stages.levelDelay != nullptr) {
        runLevelDelay(*stages.levelDelay, routing.delayTime > 0 ? out2 : out1, n);
      }
      break;
    // Chosen independently of the level delay's path: with delayTime 0 and lfoDepth 20 the delay
    // works on out1 and the ensemble on out2.
    case ChainStep::ensemble:
      if (stages.ensemble != nullptr) {
        runEnsemble(*stages.ensemble, routing.lfoDepth > 0 ? out2 : out1, n);
      }
      break;
    case ChainStep::crossMix: {
      const float crossMix = static_cast<float>(routing.crossMix);
      for (int32_t i = 0; i < n; ++i) out1[i] = crossMix * out2[i] * kPercent + out1[i];
      break;
    }
    case ChainStep::highPass:
      if (stages.highPass != nullptr) runBiquad(*stages.highPass, out1, n);
      break;
    case ChainStep::lowPass:
      if (stages.lowPass != nullptr) runBiquad(*stages.lowPass, out1, n);
      break;
    case ChainStep::waveshaper:
      if (stages.shaper != nullptr) runWaveshaper(*stages.shaper, out1, n);
      break;
    case ChainStep::outputGains:
      for (int32_t i = 0; i < n; ++i) {
        // out2 is written first because the next line overwrites out1; the other way round the
        // second output would carry both gains.
        out2[i] = routing.secondOutputGain * out1[i];
        out1[i] = routing.firstOutputGain * out1[i];
      }
      break;
  }
}

}  // namespace

void runEffectChain(const ChainStages& stages, const ChainRouting& routing, float* out1,
                    float* out2, int32_t n) {
  if (n <= 0 || out1 == nullptr || out2 == nullptr) return;
  for (const ChainStep step : kChainSteps) runStep(step, stages, routing, out1, out2, n);
}

}  // namespace corvane
