// The sine block and partial for processors with AVX2 (this file alone is built with -mavx2).
#include "dsp/fast_sine_body.h"
#include "dsp/simd_avx2.h"

namespace corvane {

int32_t sineBlockAvx2(const float* x, float* out, int32_t n) {
  return runLaneBlock<Avx2Double, SineBody<Avx2Double>>(x, out, n);
}

void addSinePartialAvx2(float* s, int32_t n, float step, float amplitude) {
  SineBody<Avx2Double>::addPartial(s, n, step, amplitude);
}

}  // namespace corvane
