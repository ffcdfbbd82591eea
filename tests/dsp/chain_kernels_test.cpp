// The fast chain against runEffectChain from the same stage states: sound,
// silence that stays silence, sound dying into silence, and sweep phases at
// the edges of the walk that a silent stretch still takes.
#include "dsp/chain_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/chain_fixture.h"
#include "dsp/processor_features.h"

namespace corvane {
namespace {

using testing::Chain;

bool sameBits(const float* a, const float* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

void expectSameState(Chain& a, Chain& b) {
  for (auto [x, y] :
       {std::pair{&a.band, &b.band}, {&a.highPass, &b.highPass}, {&a.lowPass, &b.lowPass}}) {
    const float hx[] = {x->x1, x->x2, x->y1, x->y2};
    const float hy[] = {y->x1, y->x2, y->y1, y->y2};
    EXPECT_TRUE(sameBits(hx, hy, 4)) << "a filter history";
  }
  EXPECT_TRUE(sameBits(&a.ensemble.phase, &b.ensemble.phase, 1))
      << a.ensemble.phase << " against " << b.ensemble.phase;
  EXPECT_EQ(a.ensemble.writePos, b.ensemble.writePos);
  EXPECT_TRUE(
      sameBits(a.ensemble.buffer, b.ensemble.buffer, static_cast<size_t>(a.ensemble.bufferLength)));
  EXPECT_TRUE(sameBits(&a.delay.levelSum, &b.delay.levelSum, 1));
  EXPECT_EQ(a.delay.position, b.delay.position);
  EXPECT_TRUE(sameBits(a.delay.buffer, b.delay.buffer, static_cast<size_t>(a.delay.lineLength)));
}

struct Case {
  const char* what;
  float phase;
  float phaseStep;
  float amplitude;  // of the tone before the silence; 0 for silence throughout
  int8_t delayTime;
  int8_t lfoDepth;
};

TEST(FastChain, GivesTheScalarChainsSamplesAndStateInEveryBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"sound, then its decay into silence", 0.25f, 0.0001f, 0.8f, 100, 5},
      {"delay and ensemble on the main path", 0.6f, 0.0003f, 0.5f, -100, -5},
      {"silence with a rising sweep", 0.9999f, 0.00011f, 0.0f, 100, 5},
      {"silence with a falling sweep", 0.0001f, -0.00023f, 0.0f, 100, 5},
      // 1e-9 - 1e-8 is just below 0, and 1 plus that rounds to 1 itself.
      {"a falling sweep whose wrap rounds to 1", 1e-9f, -1e-8f, 0.0f, 100, 5},
      {"a sweep that stands still", 0.5f, 0.0f, 0.0f, 100, 5},
      {"a step of a whole cycle and more", 0.3f, 1.5f, 0.0f, 100, 5},
      {"a step of minus one cycle", 0.3f, -1.0f, 0.0f, 100, 5},
      {"a step that is not a number", 0.3f, nan, 0.0f, 100, 5},
      {"a phase that is not a number", nan, 0.0001f, 0.0f, 100, 5},
      {"a phase outside the cycle", 7.25f, 0.0001f, 0.0f, 0, 5},
      {"tiny sound below the flush level", 0.1f, 0.0001f, 1e-27f, 100, 5},
  };
  std::vector<const ChainVectors*> kernels = {&kChainVectorsSse2};
  if (processorRunsAvx2()) kernels.push_back(&kChainVectorsAvx2);
  if (processorRunsAvx512()) kernels.push_back(&kChainVectorsAvx512);
  auto scratch = std::make_unique<ChainScratch>();
  for (const ChainVectors* vectors : kernels) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Chain reference(100, c.delayTime, c.lfoDepth);
      Chain fast(100, c.delayTime, c.lfoDepth);
      for (Chain* chain : {&reference, &fast}) {
        chain->ensemble.phase = c.phase;
        chain->ensemble.phaseStep = c.phaseStep;
      }
      // Blocks of changing length, the first ones with sound when there is any.
      for (int block = 0; block < 60; ++block) {
        const int32_t n = 1 + (block * 131) % 1024;
        std::vector<float> a(static_cast<size_t>(n)), b(a.size()), fa(a.size()), fb(a.size());
        for (int32_t i = 0; i < n && block < 3; ++i) {
          a[i] = c.amplitude * std::sin(0.05f * static_cast<float>(i + block * 1000));
        }
        fa = a;
        runEffectChain(reference.stages(), reference.routing, a.data(), b.data(), n);
        runEffectChainFast(fast.stages(), fast.routing, fa.data(), fb.data(), n, *scratch,
                           *vectors);
        ASSERT_TRUE(sameBits(a.data(), fa.data(), a.size())) << "first output, block " << block;
        ASSERT_TRUE(sameBits(b.data(), fb.data(), b.size())) << "second output, block " << block;
        expectSameState(reference, fast);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// A host may hand the same buffer for both outputs; the stages then see each
// other's writes, and the fast chain must give what the scalar chain gives.
TEST(FastChain, OutputsInOneBufferGiveTheScalarChainsSamples) {
  auto scratch = std::make_unique<ChainScratch>();
  Chain reference;
  Chain fast;
  std::vector<float> a(512), fa(512);
  for (int i = 0; i < 512; ++i) a[i] = fa[i] = 0.7f * std::sin(0.03f * static_cast<float>(i));
  runEffectChain(reference.stages(), reference.routing, a.data(), a.data(), 512);
  runEffectChainFast(fast.stages(), fast.routing, fa.data(), fa.data(), 512, *scratch,
                     kChainVectorsSse2);
  EXPECT_TRUE(sameBits(a.data(), fa.data(), a.size()));
  expectSameState(reference, fast);
}

}  // namespace
}  // namespace corvane
