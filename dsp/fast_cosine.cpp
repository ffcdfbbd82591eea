/*
 * Gives SIMD code ordinary functions to call for single cosines and for the samples left over
 * after its last whole group of lanes.
 */
#include "dsp/fast_cosine.h"

#include "dsp/ensemble.h"
#include "dsp/single_math.h"

namespace corvane {

float cosSingleOutOfLine(float x) { return cosSingle(x); }

void sweepSampleOutOfLine(const SweepArrays& a, int32_t i) {
  const SweepPoint point = sweepPoint(a.phases[i]);
  a.taps[i] = point.tap;
  a.nearWeights[i] = crossfadeWeight(cosSingle(point.nearAngle));
  a.farWeights[i] = point.hasFar ? crossfadeWeight(cosSingle(point.farAngle)) : 0.0f;
}

}  // namespace corvane
