// The sine block and partial for processors with AVX-512 (this file alone is built with -mavx512*).
#include "dsp/fast_sine_body.h"
#include "dsp/simd_avx512.h"

namespace corvane {

int32_t sineBlockAvx512(const float* x, float* out, int32_t n) {
  return runLaneBlock<Avx512Double, SineBody<Avx512Double>>(x, out, n);
}

void addSinePartialAvx512(float* s, int32_t n, float step, float amplitude) {
  SineBody<Avx512Double>::addPartial(s, n, step, amplitude);
}

}  // namespace corvane
