// The SIMD cosine against the double cosine rounded once, for every float of
// the ensemble's range [0, pi_f] (1,078,530,012 of them), on threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/fast_cosine.h"
#include "dsp/float_sweep.h"
#include "dsp/single_math.h"

namespace corvane {
namespace {

using testing::bitsOf;

float cosine(float x) { return cosSingle(x); }

std::vector<testing::FloatBlock> cosineKernels() {
  return testing::blocksThisProcessorRuns(cosineBlockSse2, cosineBlockAvx2, cosineBlockAvx512);
}

TEST(FastCosine, EveryFloatOfTheEnsembleRangeGivesTheRoundedDoubleCosine) {
  const uint64_t top = uint64_t{bitsOf(3.14159265f)} + 1;  // [+0, pi_f]
  testing::SweepTally tally;
  testing::sweepBitsOnThreads(0, top, testing::kSweepStride, cosineKernels(), cosine, tally);
  testing::expectNoMismatch(tally, 0, top, testing::kSweepStride, "std::cos");
}

// Outside the range, and for whatever the block's length, std::cos decides.
TEST(FastCosine, ArgumentsOutsideTheRangeAndShortTailsAreStillExact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float x[] = {-0.0f, -1e-30f, -1.0f, 3.1415929f, 4.0f, 1e30f, inf, -inf, nan, 1e-40f, 0.5f};
  constexpr int32_t n = sizeof x / sizeof x[0];
  for (testing::FloatBlock kernel : cosineKernels()) {
    for (int32_t length = 0; length <= n; ++length) {
      float out[n] = {};
      kernel(x, out, length);
      for (int32_t i = 0; i < length; ++i) {
        const float expected = cosSingle(x[i]);
        EXPECT_EQ(bitsOf(out[i]), bitsOf(expected)) << x[i] << " in a block of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace corvane
