#include "dsp/ensemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

struct EnsembleFixture : ::testing::Test {
  Ensemble e;
  void SetUp() override { initEnsemble(e); }
  void TearDown() override { freeEnsemble(e); }
  void setup(float rate, float depth, float sweep = 5.0f) {
    e.depth = depth;
    e.sweepRate = sweep;
    sizeEnsemble(e, rate);  // what the sample-rate set-up does
    setupEnsemble(e, rate);
  }
  std::vector<float> run(std::vector<float> samples) {
    runEnsemble(e, samples.data(), static_cast<int32_t>(samples.size()));
    return samples;
  }
};

std::vector<float> ramp(int n, float offset = 0.0f) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = offset + static_cast<float>(i);
  return v;
}

TEST_F(EnsembleFixture, ConstructionState) {
  EXPECT_EQ(e.sweepRate, 5.0f);
  EXPECT_EQ(e.baseDelay, 0.01f);
  EXPECT_EQ(e.depth, 0.5f);
  EXPECT_EQ(e.activeRate, 1.0f);
  EXPECT_EQ(e.buffer, nullptr);
  EXPECT_EQ(e.phase, 0.0f);
  EXPECT_EQ(e.writePos, 0);
}

TEST_F(EnsembleFixture, TapTableAt44100FullDepth) {
  setup(44100.0f, 1.0f);
  EXPECT_EQ(e.activeRate, 44100.0f);
  EXPECT_EQ(e.bufferLength, 8820);
  EXPECT_EQ(e.ringLength, 89);
  EXPECT_EQ(e.minDelay, 0);
  const int32_t expected[16] = {0, 5, 11, 17, 23, 29, 35, 41, 41, 35, 29, 23, 17, 11, 5, 0};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(e.taps[k], expected[k]) << k;
  EXPECT_FLOAT_EQ(e.phaseStep, 5.0f / 44100.0f);
}

TEST_F(EnsembleFixture, MinDelayFollowsTheRate) {
  struct Case {
    float rate;
    int32_t minDelay;
  } cases[] = {{44100, 0}, {50000, 1}, {96000, 1}, {100000, 2}};
  for (const auto& c : cases) {
    setup(c.rate, 1.0f);
    EXPECT_EQ(e.minDelay, c.minDelay) << c.rate;
    EXPECT_EQ(e.taps[0], c.minDelay);
    EXPECT_EQ(e.taps[15], c.minDelay);
  }
}

TEST_F(EnsembleFixture, PhaseZeroReturnsTheSampleJustWritten) {
  setup(44100.0f, 1.0f, 0.0f);  // no sweep: the phase stays at 0
  const std::vector<float> in = ramp(200, 1.0f);
  EXPECT_EQ(run(in), in);
}

TEST_F(EnsembleFixture, CrossfadeBetweenNeighbouringTaps) {
  setup(44100.0f, 1.0f, 0.0f);
  e.phase = 1.0f / 32.0f;  // b = 15/32: between taps 0 and 1, weights from the two cosines
  const std::vector<float> out = run(ramp(300));
  const double b = 15.0 / 32.0;
  const double w0 = (std::cos(b * std::numbers::pi) + 1) / 2,
               w1 = (std::cos((1 - b) * std::numbers::pi) + 1) / 2;
  EXPECT_NEAR(w0 + w1, 1.0, 1e-6);
  for (int n = 100; n < 300; ++n) {  // the ring is full: delays read back real samples
    ASSERT_NEAR(out[n], w0 * n + w1 * (n - e.taps[1]), 1e-3) << n;
  }
}

TEST_F(EnsembleFixture, SweepRunsThroughTheTapsBothWays) {
  // One sweep cycle per 150 samples: the read delay rises to the top tap and falls.
  for (float sweep : {294.0f, -294.0f}) {
    initEnsemble(e);
    setup(44100.0f, 1.0f, sweep);
    if (sweep < 0) {
      EXPECT_LT(e.phaseStep, 0.0f);
    }
    std::vector<float> phases;
    std::vector<float> s(1);
    for (int n = 0; n < 300; ++n) {
      runEnsemble(e, s.data(), 1);
      ASSERT_GE(e.phase, 0.0f);
      ASSERT_LT(e.phase, 1.0f);
      phases.push_back(e.phase);
    }
    // Forwards the phase climbs after the first sample, backwards it starts near 1.
    if (sweep > 0) {
      EXPECT_LT(phases[0], 0.01f);
      EXPECT_LT(phases[0], phases[1]);
    } else {
      EXPECT_GT(phases[0], 0.99f);
      EXPECT_GT(phases[0], phases[1]);
    }
    freeEnsemble(e);
  }
}

TEST_F(EnsembleFixture, OffSettingsLeaveTheChannelAlone) {
  const std::vector<float> in = ramp(50, 0.25f);
  struct Case {
    float rate, depth, base;
  } cases[] = {{44100, 0, 0.01f},
               {44100, -0.5f, 0.01f},
               {0, 1, 0.01f},
               {-44100, 1, 0.01f},
               {44100, 1, 0},
               {std::numeric_limits<float>::quiet_NaN(), 1, 0.01f},
               {std::numeric_limits<float>::infinity(), 1, 0.01f}};
  for (const auto& c : cases) {
    initEnsemble(e);
    e.baseDelay = c.base;
    setup(c.rate, c.depth);
    EXPECT_EQ(e.activeRate, 0.0f);
    EXPECT_EQ(run(in), in);
    freeEnsemble(e);
  }
  // A ring that rounds to 0 samples also passes through.
  initEnsemble(e);
  setup(22050.0f, 0.01f);
  EXPECT_EQ(e.ringLength, 0);
  EXPECT_EQ(run(in), in);
}

TEST_F(EnsembleFixture, SameRateKeepsBufferPhaseAndPosition) {
  setup(44100.0f, 1.0f, 7.0f);
  run(ramp(500, 1.0f));
  const float* buffer = e.buffer;
  const std::vector<float> contents(e.buffer, e.buffer + e.bufferLength);
  const float phase = e.phase;
  const int32_t writePos = e.writePos;
  setup(44100.0f, 0.9f, 3.0f);  // another program, same rate
  EXPECT_EQ(e.buffer, buffer);
  EXPECT_EQ(std::vector<float>(e.buffer, e.buffer + e.bufferLength), contents);
  EXPECT_EQ(e.phase, phase);
  EXPECT_EQ(e.writePos, writePos);
}

TEST_F(EnsembleFixture, ShorterRingPullsWritePosBack) {
  setup(44100.0f, 1.0f);
  run(std::vector<float>(10, 1.0f));
  EXPECT_EQ(e.writePos, 79);  // moves backwards from 0 through 88
  setup(44100.0f, 0.2f);
  EXPECT_EQ(e.ringLength, 18);
  EXPECT_EQ(e.writePos, 0);
}

TEST_F(EnsembleFixture, ReEnablingAfterOffStartsFromSilence) {
  setup(44100.0f, 1.0f);
  run(std::vector<float>(500, 1.0f));
  setup(44100.0f, 0.0f);  // crossMix 0
  EXPECT_EQ(e.activeRate, 0.0f);
  setup(44100.0f, 1.0f);
  EXPECT_EQ(e.activeRate, 44100.0f);
  for (int32_t i = 0; i < e.bufferLength; ++i) ASSERT_EQ(e.buffer[i], 0.0f);
}

// Program application must not allocate: the buffer is sized once per rate,
// and a set-up without a buffer for its rate leaves the effect off.
TEST_F(EnsembleFixture, BufferIsSizedPerRateAndSetUpsNeverAllocate) {
  e.depth = 1.0f;
  setupEnsemble(e, 44100.0f);  // never sized
  EXPECT_EQ(e.activeRate, 0.0f);
  EXPECT_EQ(e.buffer, nullptr);
  ASSERT_TRUE(sizeEnsemble(e, 44100.0f));
  const float* buffer = e.buffer;
  setupEnsemble(e, 44100.0f);
  EXPECT_EQ(e.activeRate, 44100.0f);
  run(std::vector<float>(300, 1.0f));
  const std::vector<float> contents(e.buffer, e.buffer + e.bufferLength);
  ASSERT_TRUE(sizeEnsemble(e, 44100.0f));  // the same rate keeps buffer and contents
  EXPECT_EQ(e.buffer, buffer);
  EXPECT_EQ(std::vector<float>(e.buffer, e.buffer + e.bufferLength), contents);
  setupEnsemble(e, 48000.0f);  // sized for another rate: off
  EXPECT_EQ(e.activeRate, 0.0f);
  EXPECT_EQ(e.buffer, buffer);
}

TEST_F(EnsembleFixture, RateChangeResizesAndClears) {
  setup(44100.0f, 1.0f);
  run(std::vector<float>(500, 1.0f));
  setup(48000.0f, 1.0f);
  EXPECT_EQ(e.bufferLength, 9600);
  for (int32_t i = 0; i < e.bufferLength; ++i) ASSERT_EQ(e.buffer[i], 0.0f);
}

TEST_F(EnsembleFixture, ExtremeRatesStayInsideTheRing) {
  // Tiny rates make the phase step a whole cycle or more per sample; the
  // deepest setting asks for the whole buffer.
  struct Case {
    float rate, depth, sweep;
  } cases[] = {{10, 99.99f, 12.7f},
               {10, 99.99f, -12.8f},
               {7, 200, 1e30f},
               {44100, 1000, 12.7f},
               {10, 99.99f, std::numeric_limits<float>::quiet_NaN()},
               {1.0f, 100, 5},
               {6989.99951f, 1000, 5}};  // here 100 units of 2 ms round one sample past 0.2 s
  for (const auto& c : cases) {
    initEnsemble(e);
    setup(c.rate, c.depth, c.sweep);
    EXPECT_LE(e.ringLength, e.bufferLength);
    for (int k = 0; k < 16; ++k) {
      ASSERT_GE(e.taps[k], 0);
      if (e.ringLength > 0) {
        ASSERT_LT(e.taps[k], e.ringLength);
      }
    }
    std::vector<float> s(1);
    for (int n = 0; n < 200; ++n) {
      s[0] = 1.0f;
      runEnsemble(e, s.data(), 1);
      ASSERT_TRUE(std::isfinite(s[0]));
      ASSERT_GE(e.phase, 0.0f);
      ASSERT_LT(e.phase, 1.0f);
      if (e.ringLength > 0) {
        ASSERT_LT(e.writePos, e.ringLength);
      }
    }
    freeEnsemble(e);
  }
}

TEST_F(EnsembleFixture, BaseDelayBeyondTheRingKeepsTapsInside) {
  e.baseDelay = 150.0f;  // d is capped at 100 units, below the shortest delay
  setup(44100.0f, 1.0f);
  for (int k = 0; k < 16; ++k) {
    ASSERT_GE(e.taps[k], 0);
    ASSERT_LT(e.taps[k], e.ringLength);
  }
  run(ramp(20000));
}

}  // namespace
}  // namespace corvane
