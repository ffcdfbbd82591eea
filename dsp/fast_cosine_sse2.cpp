// The cosine block for every x86-64 processor.
#include "dsp/fast_cosine_body.h"
#include "dsp/simd_sse2.h"

namespace corvane {

int32_t cosineBlockSse2(const float* x, float* out, int32_t n) {
  return CosineBody<Sse2Double>::run(x, out, n);
}

void sweepBlockSse2(const SweepArrays& arrays, int32_t n) {
  SweepBody<Sse2, Sse2Double>::run(arrays, n);
}

}  // namespace corvane
