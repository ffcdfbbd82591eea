// The cosine and sweep blocks for processors with AVX-512 (this file alone is
// built with -mavx512*): eight doubles per register.
#include "dsp/fast_cosine_body.h"
#include "dsp/simd_avx512.h"

namespace corvane {

int32_t cosineBlockAvx512(const float* x, float* out, int32_t n) {
  return CosineBody<Avx512Double>::run(x, out, n);
}

void sweepBlockAvx512(const SweepArrays& arrays, int32_t n) {
  SweepBody<Avx2, Avx512Double>::run(arrays, n);
}

}  // namespace corvane
