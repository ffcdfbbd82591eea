// The effect chain's stages with a typical program's settings, for the chain
// tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/effect_chain.h"

namespace corvane::testing {

constexpr float kRate = 44100.0f;

// The engine's stages with a typical program's settings.
struct Chain {
  // The destructor frees what the delay, the ensemble and the shaper hold, so a copy sharing their
  // buffers would free them twice.
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  Biquad band, highPass, lowPass;
  LevelDelay delay;
  Ensemble ensemble;
  Waveshaper shaper;
  ChainRouting routing{100, 100, 5, 1.0f, 1.0f};

  Chain(int8_t crossMix = 100, int8_t delayTime = 100, int8_t lfoDepth = 5, float hpf = 50.0f) {
    initBiquad(band, kBandPass, 1500.0f, 0.3f);
    initBiquad(highPass, kHighPass, hpf, 0.9f);
    initBiquad(lowPass, kLowPass, 8000.0f, 0.9f);
    designBiquad(band, kRate);
    designBiquad(highPass, kRate);
    designBiquad(lowPass, kRate);
    initLevelDelay(delay);
    sizeLevelDelay(delay, kRate);
    setupLevelDelay(delay, kRate, delayTime);
    initEnsemble(ensemble);
    ensemble.sweepRate = 5.0f;
    // Depth is the size of crossMix over 100, whatever its sign: -120 gives 1.2, and 0 gives 0,
    // which setupEnsemble takes as off. Both it and the buffer from sizeEnsemble must be in place
    // before that call, since set-up does not allocate.
    ensemble.depth = std::fabs(static_cast<float>(crossMix)) * 0.01f;
    sizeEnsemble(ensemble, kRate);
    setupEnsemble(ensemble, kRate);
    initWaveshaper(shaper);
    buildWaveshaper(shaper);
    routing = {crossMix, delayTime, lfoDepth, 1.0f, 1.0f};
  }
  ~Chain() {
    freeLevelDelay(delay);
    freeEnsemble(ensemble);
    freeWaveshaper(shaper);
  }
  // The pointers lead into this object, so they hold only while it lives; a test may null one to
  // leave that stage out.
  ChainStages stages() { return {&band, &delay, &ensemble, &highPass, &lowPass, &shaper}; }
  void run(std::vector<float>& a, std::vector<float>& b) {
    runEffectChain(stages(), routing, a.data(), b.data(), static_cast<int32_t>(a.size()));
  }
};

}  // namespace corvane::testing
