// The exhaustive checks of the SIMD function blocks (cosine, sine): every
// float of a range of bit patterns through each block this processor runs,
// against the scalar function, bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "dsp/processor_features.h"

namespace corvane::testing {

// out[i] = f(x[i]); returns how many went to the scalar function.
using FloatBlock = int32_t (*)(const float* x, float* out, int32_t n);

// The sanitizer builds check every 97th float (a prime, so every last bit
// pattern is still met); the others check all.
#if defined(CORVANE_SANITIZED)
constexpr uint32_t kSweepStride = 97;
#else
constexpr uint32_t kSweepStride = 1;
#endif

inline uint32_t bitsOf(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline float floatOf(uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The blocks of the instruction sets this processor runs, SSE2 first.
inline std::vector<FloatBlock> blocksThisProcessorRuns(FloatBlock sse2, FloatBlock avx2,
                                                       FloatBlock avx512) {
  std::vector<FloatBlock> blocks = {sse2};
  if (processorRunsAvx2()) blocks.push_back(avx2);
  if (processorRunsAvx512()) blocks.push_back(avx512);
  return blocks;
}

struct SweepTally {
  std::atomic<int64_t> values{0};
  std::atomic<int64_t> mismatches{0};
  std::atomic<int64_t> fallbacks[3] = {0, 0, 0};
  std::atomic<uint32_t> firstMismatch{0};
};

// The bit patterns from, from + stride, ... below to, each block against
// scalar(x).
inline void sweepBits(uint64_t from, uint64_t to, uint32_t stride,
                      const std::vector<FloatBlock>& blocks, float (*scalar)(float),
                      SweepTally& tally) {
  constexpr int32_t kBatch = 4096;
  std::vector<float> x(kBatch), expected(kBatch), got(kBatch);
  for (uint64_t start = from; start < to; start += static_cast<uint64_t>(kBatch) * stride) {
    int32_t n = 0;
    for (uint64_t b = start; b < to && n < kBatch; b += stride, ++n) {
      x[n] = floatOf(static_cast<uint32_t>(b));
      expected[n] = scalar(x[n]);
    }
    for (size_t k = 0; k < blocks.size(); ++k) {
      tally.fallbacks[k] += blocks[k](x.data(), got.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        if (bitsOf(got[i]) != bitsOf(expected[i])) {
          if (tally.mismatches++ == 0) tally.firstMismatch = bitsOf(x[i]);
        }
      }
    }
    tally.values += n;
  }
}

// sweepBits over [from, to) shared out among up to eight threads.
inline void sweepBitsOnThreads(uint64_t from, uint64_t to, uint32_t stride,
                               const std::vector<FloatBlock>& blocks, float (*scalar)(float),
                               SweepTally& tally) {
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 2;
  if (threads > 8) threads = 8;
  const uint64_t share = (to - from) / threads / stride * stride;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    const uint64_t begin = from + t * share;
    const uint64_t end = t + 1 == threads ? to : begin + share;
    pool.emplace_back([&, begin, end] { sweepBits(begin, end, stride, blocks, scalar, tally); });
  }
  for (std::thread& t : pool) t.join();
}

// The tally's verdict, and what the blocks handed to the scalar function.
inline void expectNoMismatch(const SweepTally& tally, uint64_t from, uint64_t to, uint32_t stride,
                             const char* scalarName) {
  EXPECT_EQ(tally.values.load(), static_cast<int64_t>((to - from + stride - 1) / stride));
  EXPECT_EQ(tally.mismatches.load(), 0)
      << "first at " << floatOf(tally.firstMismatch.load()) << " (bits 0x" << std::hex
      << tally.firstMismatch.load() << ")";
  std::printf("%lld floats, %s taken for %lld (SSE2), %lld (AVX2), %lld (AVX-512)\n",
              static_cast<long long>(tally.values.load()), scalarName,
              static_cast<long long>(tally.fallbacks[0].load()),
              static_cast<long long>(tally.fallbacks[1].load()),
              static_cast<long long>(tally.fallbacks[2].load()));
}

}  // namespace corvane::testing
