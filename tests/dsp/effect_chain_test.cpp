/*
 * Checks how runEffectChain splits, routes, mixes and pans, mostly by rebuilding the expected
 * samples from the single stages. The input in the first buffer is halved into a main and a side
 * path; the side path goes through the band-pass and returns scaled by crossMix, and the main path
 * then runs through high-pass, low-pass and shaper to both outputs. Stages carry state from call
 * to call, so a reference needs its own Chain or a filter copied before the run. Comparisons are
 * exact, which makes the order of the float operations part of what is tested.
 */
#include "dsp/effect_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/chain_fixture.h"

namespace corvane {
namespace {

using testing::Chain;
using testing::kRate;

// The two sines can add up to 1.5 times the amplitude, so the default 0.8 stays within 1.2.
std::vector<float> tone(int n, float amplitude = 0.8f) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    v[i] = amplitude * (std::sin(0.0713f * static_cast<float>(i)) +
                        0.5f * std::sin(0.31f * static_cast<float>(i)));
  }
  return v;
}

std::vector<float> halved(const std::vector<float>& v) {
  std::vector<float> h(v.size());
  for (size_t i = 0; i < v.size(); ++i) h[i] = 0.5f * v[i];
  return h;
}

TEST(EffectChain, EmptyStretchTouchesNothing) {
  Chain chain;
  std::vector<float> a = {1.0f, 2.0f}, b = {3.0f, 4.0f};
  // A negative count has to act like zero. The samples are non-zero, so even the halving of the
  // input would show.
  for (int32_t n : {0, -1}) {
    runEffectChain(chain.stages(), chain.routing, a.data(), b.data(), n);
    EXPECT_EQ(a, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(b, (std::vector<float>{3.0f, 4.0f}));
  }
}

// Main path alone: split, (delay if routed there), high-pass, low-pass, shaper.
std::vector<float> mainPathOnly(const std::vector<float>& in, int8_t delayTime) {
  // A crossMix of 0 also sets the ensemble's depth to 0, so the delay is the only effect that can
  // still reach the main path, and it does so when delayTime is negative.
  Chain ref(0, delayTime);
  std::vector<float> x = halved(in);
  if (delayTime < 0) runLevelDelay(ref.delay, x.data(), static_cast<int32_t>(x.size()));
  runBiquad(ref.highPass, x.data(), static_cast<int32_t>(x.size()));
  runBiquad(ref.lowPass, x.data(), static_cast<int32_t>(x.size()));
  runWaveshaper(ref.shaper, x.data(), static_cast<int32_t>(x.size()));
  return x;
}

TEST(EffectChain, WithoutCrossMixOnlyTheMainPathActs) {
  for (int8_t delayTime : {int8_t{100}, int8_t{-50}, int8_t{0}}) {
    Chain chain(0, delayTime, 5);
    EXPECT_EQ(chain.ensemble.activeRate, 0.0f);  // depth 0: the ensemble is off
    // The 123 shows that the second buffer is overwritten, not added to.
    std::vector<float> a = tone(2000), b(2000, 123.0f);
    const std::vector<float> expected = mainPathOnly(a, delayTime);
    chain.run(a, b);
    EXPECT_EQ(a, expected) << int(delayTime);
    EXPECT_EQ(b, expected);
  }
}

TEST(EffectChain, CrossMixAddsOrSubtractsTheSidePath) {
  // Without main-path stages the mix is visible directly.
  for (int8_t crossMix : {int8_t{100}, int8_t{-100}, int8_t{40}}) {
    Chain chain(crossMix, 0, 0);
    // Copied before the chain runs, so that the reference filter starts from the same empty
    // history.
    Biquad band = chain.band;
    // A null stage is skipped, which leaves just the band-pass between the split and the mix.
    ChainStages stages{&chain.band, nullptr, nullptr, nullptr, nullptr, nullptr};
    std::vector<float> a = tone(500), b(500);
    const std::vector<float> half = halved(a);
    std::vector<float> side = half;
    runBiquad(band, side.data(), 500);
    runEffectChain(stages, chain.routing, a.data(), b.data(), 500);
    for (int i = 0; i < 500; ++i) {
      // Multiply by crossMix first, then by 0.01f: folding the two into one factor such as 0.4f
      // could round differently and break the exact match.
      ASSERT_EQ(a[i], static_cast<float>(crossMix) * side[i] * 0.01f + half[i]) << int(crossMix);
    }
  }
}

TEST(EffectChain, SignsPickTheChannelOfTheDelayAndTheEnsemble) {
  // Each effect changes the samples, so its channel shows in the result.
  struct Case {
    // The four cases cover both effects on the side path, each one alone there, and both on the
    // main path. The last also shows that an lfoDepth of 0 counts as main path, not as off.
    int8_t delayTime, lfoDepth;
  } cases[] = {{100, 5}, {-100, 5}, {100, -3}, {-100, 0}};
  for (const auto& c : cases) {
    Chain chain(60, c.delayTime, c.lfoDepth);
    Chain ref(60, c.delayTime, c.lfoDepth);
    ChainStages stages = chain.stages();
    stages.highPass = stages.lowPass = nullptr;
    stages.shaper = nullptr;
    std::vector<float> a = tone(3000), b(3000);
    std::vector<float> main = halved(a), side = main;
    runBiquad(ref.band, side.data(), 3000);
    // Where both effects share a path the delay runs before the ensemble, so these two calls must
    // keep their order.
    runLevelDelay(ref.delay, c.delayTime > 0 ? side.data() : main.data(), 3000);
    runEnsemble(ref.ensemble, c.lfoDepth > 0 ? side.data() : main.data(), 3000);
    runEffectChain(stages, chain.routing, a.data(), b.data(), 3000);
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(a[i], 60.0f * side[i] * 0.01f + main[i])
          << int(c.delayTime) << " " << int(c.lfoDepth);
    }
  }
}

TEST(EffectChain, OutputGainsPan) {
  struct Case {
    float first, second;
  } cases[] = {{1.0f, 1.0f}, {0.25f, 1.0f}, {1.0f, 0.0f}};
  for (const auto& c : cases) {
    Chain chain, ref;
    chain.routing.firstOutputGain = c.first;
    chain.routing.secondOutputGain = c.second;
    std::vector<float> a = tone(1000), b(1000), ra = a, rb(1000);
    chain.run(a, b);
    ref.run(ra, rb);  // unity gains: ra == rb is the finished main path
    EXPECT_EQ(ra, rb);
    for (int i = 0; i < 1000; ++i) {
      // The gains come after the shaper, as the last step. Applied earlier, they would change what
      // the shaper sees and the result would not be a plain multiple of the unity run.
      ASSERT_EQ(a[i], c.first * ra[i]);
      ASSERT_EQ(b[i], c.second * ra[i]);
    }
  }
}

TEST(EffectChain, StretchesContinueEachOther) {
  Chain whole, split;
  std::vector<float> a = tone(3000), b(3000), c = a, d(3000);
  whole.run(a, b);
  // 3000 samples split into 1024, 1024 and 952, so both a full block and a shorter last one must
  // pick up the filter, delay and sweep state left by the one before.
  for (int32_t at = 0; at < 3000; at += 1024) {
    const int32_t n = std::min<int32_t>(1024, 3000 - at);
    runEffectChain(split.stages(), split.routing, c.data() + at, d.data() + at, n);
  }
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
}

// After a burst, silence must settle to exact zeros, wherever the delay and
// the ensemble sit, and no stage may ever hand on a subnormal. Within a second
// from 20 Hz up; a 10 Hz high-pass cannot decay to the flush level that fast
// (its poles alone need about 1.2 s from full scale), so it gets 1.5 s.
TEST(EffectChain, SilenceAfterABurstBecomesExactZero) {
  // The second case puts the delay and the ensemble on the main path and subtracts the side path;
  // the others keep both effects on the side path.
  struct Case {
    int8_t crossMix, delayTime, lfoDepth;
    float hpf;
    float seconds;
  } cases[] = {{100, 100, 5, 50.0f, 1.0f},
               {-120, -120, -3, 50.0f, 1.0f},
               {120, 127, 10, 80.0f, 1.0f},
               {100, 100, 5, 20.0f, 1.0f},
               {100, 100, 5, 10.0f, 1.5f}};
  const int burst = 11025, second = 44100, block = 1024;
  for (const auto& c : cases) {
    Chain chain(c.crossMix, c.delayTime, c.lfoDepth, c.hpf);
    const std::vector<float> loud = tone(burst, 1.5f);
    int lastNonZero = -1;
    // The loop runs three seconds past the burst, well beyond the longest limit, so a tail that
    // outlasts its limit is seen.
    for (int at = 0; at < burst + 3 * second; at += block) {
      std::vector<float> a(block, 0.0f), b(block);
      for (int i = 0; i < block; ++i)
        if (at + i < burst) a[i] = loud[at + i];
      chain.run(a, b);
      for (int i = 0; i < block; ++i) {
        ASSERT_FALSE(a[i] != 0.0f && std::fabs(a[i]) < std::numeric_limits<float>::min()) << c.hpf;
        if (a[i] != 0.0f || b[i] != 0.0f) lastNonZero = at + i;
      }
    }
    // Without a tail past the burst, a chain that gave out nothing would also pass the limit
    // below.
    EXPECT_GT(lastNonZero, burst);
    EXPECT_LT(lastNonZero, burst + static_cast<int>(c.seconds * second))
        << int(c.crossMix) << " " << int(c.delayTime) << " " << c.hpf;
    // Silent output alone does not prove that the filters are at rest, so their output histories
    // must be exactly zero too.
    EXPECT_EQ(chain.highPass.y1, 0.0f);
    EXPECT_EQ(chain.highPass.y2, 0.0f);
    EXPECT_EQ(chain.lowPass.y1, 0.0f);
    EXPECT_EQ(chain.band.y1, 0.0f);
  }
}

}  // namespace
}  // namespace corvane
