// The cosine block for processors with AVX2 (this file alone is built with -mavx2).
#include "dsp/fast_cosine_body.h"
#include "dsp/simd_avx2.h"

namespace corvane {

int32_t cosineBlockAvx2(const float* x, float* out, int32_t n) {
  return CosineBody<Avx2Double>::run(x, out, n);
}

void sweepBlockAvx2(const SweepArrays& arrays, int32_t n) {
  SweepBody<Avx2, Avx2Double>::run(arrays, n);
}

}  // namespace corvane
