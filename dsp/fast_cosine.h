// The ensemble's cosines, many at once: the same floats as cosSingle (the
// double cosine rounded once), from a double polynomial evaluated in SIMD
// lanes. A lane is taken only when the polynomial's whole error interval
// rounds to one float; every other argument (a few dozen of the 1,078,530,012
// floats in [0, pi_f], and anything outside that range) is handed to std::cos.
#pragma once

#include <cstdint>

namespace corvane {

// out[i] = cosSingle(x[i]) for i < n, bit for bit, for any x. Returns how
// many arguments went to std::cos.
using CosineBlock = int32_t (*)(const float* x, float* out, int32_t n);
int32_t cosineBlockSse2(const float* x, float* out, int32_t n);
int32_t cosineBlockAvx2(const float* x, float* out, int32_t n);
int32_t cosineBlockAvx512(const float* x, float* out, int32_t n);

// The ensemble's crossfade for a stretch of sweep phases, each inside [0, 1)
// as runEnsemble walks them: for sample i the tap sweepPoint gives and the
// weights crossfadeWeight(cosSingle(angle)) of its near and far angles (the
// far weight of the last tap is never read), bit for bit. Needs n entries of
// scratch in each of nearAngles and farAngles.
struct SweepArrays {
  const float* phases;
  int32_t* taps;
  float* nearAngles;
  float* farAngles;
  float* nearWeights;
  float* farWeights;
};
using SweepBlock = void (*)(const SweepArrays& arrays, int32_t n);
void sweepBlockSse2(const SweepArrays& arrays, int32_t n);
void sweepBlockAvx2(const SweepArrays& arrays, int32_t n);
void sweepBlockAvx512(const SweepArrays& arrays, int32_t n);

// cosSingle and one sample of sweepBlock, out of line for the SIMD files
// (they must not compile their own copy of an inline function).
float cosSingleOutOfLine(float x);
void sweepSampleOutOfLine(const SweepArrays& arrays, int32_t i);

}  // namespace corvane
