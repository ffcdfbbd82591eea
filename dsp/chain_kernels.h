// The fast effect chain: runEffectChain's samples and stage states, bit for
// bit. What depends on no recursion (the split, the band filter's
// feed-forward half, the ensemble's crossfade weights, the waveshaper, the
// gains) runs over the stretch in SIMD lanes; the recursions (the three
// filters, the level delay's running sum, the sweep's phase walk) run in two
// loops, two or three to a loop, so that their chains of dependent steps
// overlap in the processor instead of queueing stage after stage. A silent
// chain that stays silent is filled in instead of computed.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/effect_chain.h"
#include "dsp/ensemble.h"
#include "dsp/fast_cosine.h"
#include "dsp/level_delay.h"
#include "dsp/waveshaper.h"

namespace corvane {

constexpr int32_t kChainBlock = 1024;  // samples whose cosines are prepared at once
constexpr int32_t kChainGroup = 8;     // the widest group of lanes a chain kernel takes
static_assert(kChainBlock % kChainGroup == 0);
// The longest level-delay line and ensemble ring the fast chain keeps the
// history of (at the highest served rate, 384 kHz, the line reaches 491 and
// the ring 990 samples); longer ones go to runEffectChain.
constexpr int32_t kLongestDelayLine = 512;
constexpr int32_t kLongestEnsembleReach = 1024;

// Working storage of the fast chain; the engine owns it, so the audio thread
// never allocates.
struct ChainScratch {
  float bandHistory[kChainBlock + 2];  // the band filter's flushed inputs, two older first
  float bandFeed[kChainBlock];         // its b0 x + b1 x1 + b2 x2
  float levelSums[kChainBlock];        // the level delay's running sum after each write
  int32_t delayPositions[kChainBlock];
  // The line's content, then each write (and one more, for pair reads).
  float delayHistory[kLongestDelayLine + kChainBlock + 1];
  float phases[kChainBlock];
  int32_t taps[kChainBlock];
  float nearAngles[kChainBlock];
  float farAngles[kChainBlock];
  float nearWeights[kChainBlock];
  float farWeights[kChainBlock];
  float ensembleHistory[kLongestEnsembleReach +
                        kChainBlock];  // the ring in time order, then each write
  float highHistory[kChainBlock + 2];  // as for the band filter, for the high-pass
  float highFeed[kChainBlock];
};

// What the level delay's reads need after its recursion has run.
struct DelayReads {
  const LevelDelay* line;
  const float* sums;
  const int32_t* positions;
  const float* history;
};

// What the ensemble's reads need after its weights are prepared.
struct EnsembleReads {
  const int32_t* tapIndices;  // the sweep's tap c of each sample
  const int32_t* taps;        // the ring delays of the sixteen taps
  const float* nearWeights;
  const float* farWeights;
  const float* history;  // back in time: the stretch from its last sample, then the ring
  int32_t first;         // where the stretch's first sample sits in history
};

// The vectorised parts for one instruction set (dsp/chain_vectors.h says
// what each computes). Each covers the samples below the count it returns.
struct ChainVectors {
  int32_t (*splitAndBandFeed)(float* out1, float* history, float* feed, int32_t n,
                              const BiquadRun& band);
  int32_t (*delayReads)(const DelayReads& reads, int32_t n, float* out);
  SweepBlock sweep;
  int32_t (*ensembleReads)(const EnsembleReads& reads, int32_t n, float* out);
  int32_t (*mixAndHighFeed)(const float* out1, const float* out2, float crossMix, float* history,
                            float* feed, int32_t n, const BiquadRun& high);
  int32_t (*shapeAndPan)(float* out1, float* out2, int32_t n, const WaveshaperRun* shaper,
                         float firstGain, float secondGain);
};
extern const ChainVectors kChainVectorsSse2;
extern const ChainVectors kChainVectorsAvx2;
extern const ChainVectors kChainVectorsAvx512;

// runEffectChain's contract, with the vectorised parts from `vectors`.
void runEffectChainFast(const ChainStages& stages, const ChainRouting& routing, float* out1,
                        float* out2, int32_t n, ChainScratch& scratch, const ChainVectors& vectors);

}  // namespace corvane
