// The SIMD cosine against the double cosine rounded once, for every float of
// the ensemble's range [0, pi_f] (1,078,530,012 of them), on threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "dsp/fast_cosine.h"
#include "dsp/processor_features.h"
#include "dsp/single_math.h"

namespace corvane {
namespace {

// The sanitizer builds check every 97th float (a prime, so every last bit
// pattern is still met); the others check all.
#if defined(CORVANE_SANITIZED)
constexpr uint32_t kStride = 97;
#else
constexpr uint32_t kStride = 1;
#endif

uint32_t bitsOf(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float floatOf(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

struct Checked {
  std::atomic<int64_t> values{0};
  std::atomic<int64_t> mismatches{0};
  std::atomic<int64_t> fallbacks[3] = {0, 0, 0};
  std::atomic<uint32_t> firstMismatch{0};
};

void checkRange(uint32_t from, uint32_t to, const std::vector<CosineBlock>& kernels,
                Checked& checked) {
  constexpr int32_t kBatch = 4096;
  std::vector<float> x(kBatch), expected(kBatch), got(kBatch);
  for (uint64_t start = from; start < to; start += static_cast<uint64_t>(kBatch) * kStride) {
    int32_t n = 0;
    for (uint64_t b = start; b < to && n < kBatch; b += kStride, ++n) {
      x[n] = floatOf(static_cast<uint32_t>(b));
      expected[n] = cosSingle(x[n]);
    }
    for (size_t k = 0; k < kernels.size(); ++k) {
      checked.fallbacks[k] += kernels[k](x.data(), got.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        if (bitsOf(got[i]) != bitsOf(expected[i])) {
          if (checked.mismatches++ == 0) checked.firstMismatch = bitsOf(x[i]);
        }
      }
    }
    checked.values += n;
  }
}

std::vector<CosineBlock> cosineKernels() {
  std::vector<CosineBlock> kernels = {cosineBlockSse2};
  if (processorRunsAvx2()) kernels.push_back(cosineBlockAvx2);
  if (processorRunsAvx512()) kernels.push_back(cosineBlockAvx512);
  return kernels;
}

TEST(FastCosine, EveryFloatOfTheEnsembleRangeGivesTheRoundedDoubleCosine) {
  const std::vector<CosineBlock> kernels = cosineKernels();
  const uint32_t top = bitsOf(3.14159265f) + 1;  // [+0, pi_f]
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 2;
  if (threads > 8) threads = 8;
  Checked checked;
  std::vector<std::thread> pool;
  const uint32_t share = top / threads / kStride * kStride;
  for (unsigned t = 0; t < threads; ++t) {
    const uint32_t from = t * share;
    const uint32_t to = t + 1 == threads ? top : from + share;
    pool.emplace_back([&, from, to] { checkRange(from, to, kernels, checked); });
  }
  for (std::thread& t : pool) t.join();
  EXPECT_EQ(checked.values.load(), (int64_t{top} + kStride - 1) / kStride);
  EXPECT_EQ(checked.mismatches.load(), 0)
      << "first at " << floatOf(checked.firstMismatch.load()) << " (bits 0x" << std::hex
      << checked.firstMismatch.load() << ")";
  std::printf("%lld floats, std::cos taken for %lld (SSE2), %lld (AVX2), %lld (AVX-512)\n",
              static_cast<long long>(checked.values.load()),
              static_cast<long long>(checked.fallbacks[0].load()),
              static_cast<long long>(checked.fallbacks[1].load()),
              static_cast<long long>(checked.fallbacks[2].load()));
}

// Outside the range, and for whatever the block's length, std::cos decides.
TEST(FastCosine, ArgumentsOutsideTheRangeAndShortTailsAreStillExact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float x[] = {-0.0f, -1e-30f, -1.0f, 3.1415929f, 4.0f, 1e30f, inf, -inf, nan, 1e-40f, 0.5f};
  constexpr int32_t n = sizeof x / sizeof x[0];
  for (CosineBlock kernel : cosineKernels()) {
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
