/*
 * Holds the plain scalar sine loops, with one sinSingle call per sample.
 */
#include "dsp/fast_sine.h"

#include "dsp/single_math.h"

namespace corvane {

float sinSingleOutOfLine(float x) { return sinSingle(x); }

int32_t sineBlockScalar(const float* x, float* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = sinSingle(x[i]);
  return n < 0 ? 0 : n;
}

void addSinePartialScalar(float* s, int32_t n, float step, float amplitude) {
  // The angle is i times step rather than a running sum, so rounding errors do not pile up.
  for (int32_t i = 0; i < n; ++i) s[i] += amplitude * sinSingle(static_cast<float>(i) * step);
}

}  // namespace corvane
