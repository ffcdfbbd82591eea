// The fast effect chain: runEffectChain's samples and stage states, bit for
// bit. Every stage runs in one loop per sample (their recursions overlap in
// the processor instead of queueing stage after stage), the ensemble's
// cosines are computed ahead for the whole stretch in SIMD, and a silent
// chain that stays silent is filled in instead of computed.
#pragma once

#include <cstdint>

#include "dsp/effect_chain.h"
#include "dsp/ensemble.h"
#include "dsp/fast_cosine.h"

namespace corvane {

constexpr int32_t kChainBlock = 1024;  // samples whose cosines are prepared at once

// Working storage of the fast chain; the engine owns it, so the audio thread
// never allocates.
struct ChainScratch {
  float phases[kChainBlock];
  int32_t taps[kChainBlock];
  float nearAngles[kChainBlock];
  float farAngles[kChainBlock];
  float nearWeights[kChainBlock];
  float farWeights[kChainBlock];
};

// runEffectChain's contract, with the ensemble's crossfade from `sweep`.
void runEffectChainFast(const ChainStages& stages, const ChainRouting& routing, float* out1,
                        float* out2, int32_t n, ChainScratch& scratch, SweepBlock sweep);

}  // namespace corvane
