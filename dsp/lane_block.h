// The loop of the exact-or-fall-back function blocks (dsp/fast_cosine_body.h,
// dsp/fast_sine_body.h): lanes of a double flavour V evaluate, and every
// argument whose lane is not certain of its float goes to the scalar function.
#pragma once

#include <cstdint>

namespace corvane {
namespace {

// Body::evaluate(x, out) writes V::kLanes results and returns a bit per lane
// that is set where the result is certainly the scalar one; Body::scalar is
// that scalar function, compiled out of line for the baseline. Returns how
// many arguments went to Body::scalar.
template <class V, class Body>
int32_t runLaneBlock(const float* x, float* out, int32_t n) {
  constexpr int kAll = (1 << V::kLanes) - 1;
  int32_t fallbacks = 0;
  int32_t i = 0;
  // Two groups per step, so that the processor overlaps their chains.
  for (; i + 2 * V::kLanes <= n; i += 2 * V::kLanes) {
    const int first = Body::evaluate(x + i, out + i);
    const int second = Body::evaluate(x + i + V::kLanes, out + i + V::kLanes);
    if ((first & second) != kAll) {
      const int certain = first | (second << V::kLanes);
      for (int k = 0; k < 2 * V::kLanes; ++k) {
        if (((certain >> k) & 1) == 0) {
          out[i + k] = Body::scalar(x[i + k]);
          ++fallbacks;
        }
      }
    }
  }
  if (i + V::kLanes <= n) {
    const int certain = Body::evaluate(x + i, out + i);
    for (int k = 0; k < V::kLanes; ++k) {
      if (((certain >> k) & 1) == 0) {
        out[i + k] = Body::scalar(x[i + k]);
        ++fallbacks;
      }
    }
    i += V::kLanes;
  }
  for (; i < n; ++i, ++fallbacks) out[i] = Body::scalar(x[i]);
  return fallbacks;
}

}  // namespace
}  // namespace corvane
