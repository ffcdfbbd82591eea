// The sine block and partial for every x86-64 processor.
#include "dsp/fast_sine_body.h"
#include "dsp/simd_sse2.h"

namespace corvane {

int32_t sineBlockSse2(const float* x, float* out, int32_t n) {
  return runLaneBlock<Sse2Double, SineBody<Sse2Double>>(x, out, n);
}

void addSinePartialSse2(float* s, int32_t n, float step, float amplitude) {
  SineBody<Sse2Double>::addPartial(s, n, step, amplitude);
}

}  // namespace corvane
