// The SIMD sine of the wavetable builds against the double sine rounded once:
// every float from +0 to 2^16 (1,199,570,945 of them; a stack's arguments
// reach about 12,100 at 384 kHz), in slices that ctest runs side by side, and
// the negative ones on a stride (the body is odd by construction, see
// dsp/fast_sine_body.h). Then whole tables, built by each kind in lockstep
// with the scalar build from components of every kind, sane and damaged.
#include "dsp/fast_sine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/float_sweep.h"
#include "dsp/processor_features.h"
#include "dsp/single_math.h"
#include "dsp/wavetable.h"

namespace corvane {
namespace {

using testing::bitsOf;

float sine(float x) { return sinSingle(x); }

std::vector<testing::FloatBlock> sineKernels() {
  return testing::blocksThisProcessorRuns(sineBlockSse2, sineBlockAvx2, sineBlockAvx512);
}

constexpr int kSlices = 16;
const uint64_t kTop = uint64_t{bitsOf(65536.0f)} + 1;  // [+0, 2^16]

class FastSineSlice : public ::testing::TestWithParam<int> {};

TEST_P(FastSineSlice, EveryPositiveFloatGivesTheRoundedDoubleSine) {
  const auto slice = static_cast<uint64_t>(GetParam());
  const uint64_t share = kTop / kSlices / testing::kSweepStride * testing::kSweepStride;
  const uint64_t from = slice * share;
  const uint64_t to = slice + 1 == kSlices ? kTop : from + share;
  testing::SweepTally tally;
  testing::sweepBits(from, to, testing::kSweepStride, sineKernels(), sine, tally);
  testing::expectNoMismatch(tally, from, to, testing::kSweepStride, "std::sin");
}

INSTANTIATE_TEST_SUITE_P(FastSine, FastSineSlice, ::testing::Range(0, kSlices));

TEST(FastSine, NegativeFloatsOnAStrideGiveTheRoundedDoubleSine) {
  constexpr uint32_t kStride = 61 * testing::kSweepStride;
  const uint64_t from = uint64_t{bitsOf(-0.0f)};
  const uint64_t to = from + kTop;
  testing::SweepTally tally;
  testing::sweepBitsOnThreads(from, to, kStride, sineKernels(), sine, tally);
  testing::expectNoMismatch(tally, from, to, kStride, "std::sin");
}

// Outside the range, and for whatever the block's length, std::sin decides.
TEST(FastSine, ArgumentsOutsideTheRangeAndShortTailsAreStillExact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float x[] = {-0.0f,       0.0f,        1e-45f,      -1e-40f, 65536.0f, 65536.008f,
                     -65536.008f, 1e7f,        -3e38f,      inf,     -inf,     nan,
                     -nan,        3.14159274f, -1.5707964f, 12061.f, 1e-30f};
  constexpr int32_t n = sizeof x / sizeof x[0];
  for (testing::FloatBlock kernel : sineKernels()) {
    for (int32_t length = 0; length <= n; ++length) {
      float out[n] = {};
      kernel(x, out, length);
      for (int32_t i = 0; i < length; ++i) {
        const float expected = sinSingle(x[i]);
        EXPECT_EQ(bitsOf(out[i]), bitsOf(expected)) << x[i] << " in a block of " << length;
      }
    }
  }
  float out[n] = {};
  EXPECT_EQ(sineBlockScalar(x, out, n), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(bitsOf(out[i]), bitsOf(sinSingle(x[i]))) << x[i];
}

// The components a record may hold, drawn with splitmix64: most of them the
// shapes a sound is made of, some with the values a damaged record has.
struct Draw {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  float uniform(float low, float high) {
    return low + (high - low) * static_cast<float>(next() >> 40) / 16777216.0f;
  }
  float value(int32_t n) {
    const float odd[] = {0.0f,
                         -0.0f,
                         1e-45f,
                         1e-30f,
                         1e30f,
                         -3e38f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    switch (next() % 8) {
      case 0:
        return odd[next() % 8];
      case 1:
        return uniform(-1e6f, 1e6f);
      case 2:
        return std::floor(uniform(0.0f, static_cast<float>(n)));  // a whole ratio or count
      default:
        return uniform(-4.0f, 4.0f);
    }
  }
  WaveComponent component(int32_t n) {
    WaveComponent c{};
    c.kind = static_cast<int8_t>(next() % 7);  // 0 and 6 are no kind
    c.repeats = next() % 4 == 0 ? static_cast<int8_t>(next()) : static_cast<int8_t>(1 + next() % 3);
    c.level = next() % 10 == 0 ? value(n) : uniform(-1.0f, 1.0f);
    for (float& v : c.shape) v = value(n);
    if (c.kind == PartialStack && next() % 2 == 0) {
      // A stack of many partials, most of them below half the cycle.
      c.shape[0] = uniform(-20.0f, 20.0f);
      c.shape[1] = uniform(-3.0f, 3.0f);
      c.shape[2] = uniform(0.0f, 300.0f);
    }
    return c;
  }
};

TEST(FastSine, EveryKindBuildsTheScalarTablesBitForBit) {
  const TableSines* kinds[] = {&kSse2TableSines, processorRunsAvx2() ? &kAvx2TableSines : nullptr,
                               processorRunsAvx512() ? &kAvx512TableSines : nullptr};
  Draw draw{19};
  for (int32_t n : {80, 441, 960, 3840}) {  // 8, 44.1, 96 and 384 kHz
    std::vector<float> scratch(static_cast<size_t>(wavetableScratchLength(n)));
    std::vector<float> reference(static_cast<size_t>(n)), fast(static_cast<size_t>(n));
    const int trials = n > 1000 ? 25 : 120;
    for (int trial = 0; trial < trials; ++trial) {
      const WaveComponent carrier[3] = {draw.component(n), draw.component(n), draw.component(n)};
      const WaveComponent modulator = draw.component(n);
      const auto window = static_cast<int8_t>(draw.next());
      for (const TableSines* kind : kinds) {
        if (kind == nullptr) continue;
        SCOPED_TRACE(::testing::Message() << n << " entries, trial " << trial);
        buildCarrierTable(carrier, window, reference.data(), n, scratch.data(), kScalarTableSines);
        buildCarrierTable(carrier, window, fast.data(), n, scratch.data(), *kind);
        ASSERT_EQ(std::memcmp(reference.data(), fast.data(), reference.size() * sizeof(float)), 0);
        buildModulatorTable(modulator, reference.data(), n, scratch.data(), kScalarTableSines);
        buildModulatorTable(modulator, fast.data(), n, scratch.data(), *kind);
        ASSERT_EQ(std::memcmp(reference.data(), fast.data(), reference.size() * sizeof(float)), 0);
      }
    }
  }
}

}  // namespace
}  // namespace corvane
