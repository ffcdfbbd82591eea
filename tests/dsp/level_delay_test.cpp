#include "dsp/level_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvane {
namespace {

struct LevelDelayFixture : ::testing::Test {
  LevelDelay line;
  void SetUp() override {
    initLevelDelay(line);
    ASSERT_TRUE(sizeLevelDelay(line, 44100.0f));
  }
  void TearDown() override { freeLevelDelay(line); }
  std::vector<float> run(std::vector<float> samples) {
    runLevelDelay(line, samples.data(), static_cast<int32_t>(samples.size()));
    return samples;
  }
};

TEST_F(LevelDelayFixture, LengthFromDelayTime) {
  struct Case {
    int8_t delayTime;
    int32_t length;
  } cases[] = {{100, 44}, {120, 52}, {-120, 52}, {3, 1},   {2, 0},
               {1, 0},    {0, 0},    {-128, 56}, {127, 56}};
  for (const auto& c : cases) {
    setupLevelDelay(line, 44100.0f, c.delayTime);
    EXPECT_EQ(line.lineLength, c.length) << int(c.delayTime);
    if (c.length > 0) {
      EXPECT_FLOAT_EQ(line.inverseLength, 1.0f / static_cast<float>(c.length));
    } else {
      EXPECT_EQ(line.inverseLength, 0.0f);
    }
  }
}

TEST_F(LevelDelayFixture, OffAndSingleSampleLinesPassThrough) {
  const std::vector<float> in = {0.3f, -0.7f, 1.5f, 0.0f, 0.25f};
  EXPECT_EQ(run(in), in);  // construction state: off
  for (int8_t delayTime : {0, 1, 2, 3, -3}) {
    setupLevelDelay(line, 44100.0f, delayTime);
    EXPECT_EQ(run(in), in) << int(delayTime);
  }
}

TEST_F(LevelDelayFixture, ConstantInputSettlesAtItsLevel) {
  setupLevelDelay(line, 44100.0f, 100);
  const std::vector<float> out = run(std::vector<float>(200, 0.5f));
  for (int n = 44; n < 200; ++n) ASSERT_FLOAT_EQ(out[n], 0.5f) << n;
  EXPECT_FLOAT_EQ(line.levelSum, 22.0f);
}

TEST_F(LevelDelayFixture, ImpulseReadsTowardsTheOldestSample) {
  setupLevelDelay(line, 44100.0f, 100);
  const std::vector<float> out = run({1.0f, 0.0f});
  EXPECT_NEAR(out[0], 1.0f / 44.0f, 1e-6);
}

TEST_F(LevelDelayFixture, MeanLevelSetsTheDelay) {
  // Constant magnitude, changing sign: the ring's mean level is fixed, so the
  // read point sits a fixed, interpolated distance back (L = 44).
  struct Case {
    float level;
    int older;
    float fraction;
  } cases[] = {
      {0.5f, 23, 0.5f},    // p = position + 21.5: 22.5 samples back
      {0.25f, 34, 0.75f},  // p = position + 10.75: 33.25 samples back
  };
  for (const auto& c : cases) {
    setupLevelDelay(line, 44100.0f, 100);
    std::vector<float> in(300);
    for (int n = 0; n < 300; ++n) in[n] = ((n * 7919) % 5 < 2) ? -c.level : c.level;
    const std::vector<float> out = run(in);
    for (int n = 44; n < 300; ++n) {
      const float a = in[n - c.older], b = in[n - c.older + 1];
      ASSERT_FLOAT_EQ(out[n], a + (b - a) * c.fraction) << c.level << " at " << n;
    }
  }
}

TEST_F(LevelDelayFixture, EverySetUpClearsTheLine) {
  setupLevelDelay(line, 44100.0f, 100);
  run(std::vector<float>(100, 0.8f));
  setupLevelDelay(line, 44100.0f, 100);
  EXPECT_EQ(line.levelSum, 0.0f);
  EXPECT_EQ(line.position, 0);
  for (int32_t i = 0; i < line.lineLength; ++i) ASSERT_EQ(line.buffer[i], 0.0f);
}

TEST_F(LevelDelayFixture, ZeroLengthSwitchesOffButKeepsTheRing) {
  setupLevelDelay(line, 44100.0f, 100);
  run(std::vector<float>(10, 0.8f));
  const float* buffer = line.buffer;
  const float levelSum = line.levelSum;
  const int32_t position = line.position;
  setupLevelDelay(line, 44100.0f, 2);
  EXPECT_EQ(line.inverseLength, 0.0f);
  EXPECT_EQ(line.buffer, buffer);
  EXPECT_EQ(line.levelSum, levelSum);
  EXPECT_EQ(line.position, position);
}

// Program application must not allocate: the storage is sized once per rate
// for the longest line a record can ask, and a set-up only uses it.
TEST_F(LevelDelayFixture, StorageIsSizedPerRateAndSetUpsOnlyUseIt) {
  EXPECT_EQ(line.capacity, 56);  // -128 at 44.1 kHz
  const float* storage = line.buffer;
  for (int8_t delayTime : {int8_t{-128}, int8_t{127}, int8_t{100}, int8_t{3}}) {
    setupLevelDelay(line, 44100.0f, delayTime);
    EXPECT_EQ(line.buffer, storage) << int(delayTime);
    EXPECT_GT(line.inverseLength, 0.0f) << int(delayTime);
  }
  ASSERT_TRUE(sizeLevelDelay(line, 44100.0f));  // the same rate again keeps it
  EXPECT_EQ(line.buffer, storage);
  ASSERT_TRUE(sizeLevelDelay(line, 96000.0f));
  EXPECT_EQ(line.capacity, 122);
  EXPECT_EQ(line.inverseLength, 0.0f);  // off until the next set-up
  setupLevelDelay(line, 96000.0f, -128);
  EXPECT_EQ(line.lineLength, 122);
  // Without storage for the line (never sized, or sized for a lower rate) it stays off.
  setupLevelDelay(line, 192000.0f, 100);
  EXPECT_EQ(line.inverseLength, 0.0f);
  LevelDelay unsized;
  initLevelDelay(unsized);
  setupLevelDelay(unsized, 44100.0f, 100);
  EXPECT_EQ(unsized.inverseLength, 0.0f);
  std::vector<float> in = {0.5f, -0.25f};
  runLevelDelay(unsized, in.data(), 2);
  EXPECT_EQ(in, (std::vector<float>{0.5f, -0.25f}));
}

TEST_F(LevelDelayFixture, NonFiniteInputEntersAsSilenceAndTheLineRecovers) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float bad : {nan, inf, -inf, 3e38f}) {
    setupLevelDelay(line, 44100.0f, 100);
    std::vector<float> in(300, 0.5f);
    for (int n = 50; n < 60; ++n) in[n] = bad;
    const std::vector<float> out = run(in);
    for (float v : out) ASSERT_FALSE(std::isnan(v)) << bad;
    EXPECT_TRUE(std::isfinite(line.levelSum)) << bad;
    // Once the ring holds only 0.5 again, the output is 0.5.
    for (int n = 150; n < 300; ++n) ASSERT_FLOAT_EQ(out[n], 0.5f) << bad << " at " << n;
  }
}

TEST_F(LevelDelayFixture, DriftedSumNeverReadsPastTheRing) {
  // A running sum that has drifted just below 0 puts p a hair under 0, and
  // p + L rounds to L. The ring here carries a canary one past its end.
  setupLevelDelay(line, 44100.0f, 100);
  float* owned = line.buffer;
  std::vector<float> ring(45, 0.0f);
  ring[44] = 1000.0f;
  line.buffer = ring.data();
  for (float drift : {-4e-8f, -1e-3f, -1e6f}) {
    line.levelSum = drift;
    line.position = 0;
    float s = 0.0f;
    runLevelDelay(line, &s, 1);
    EXPECT_LT(std::fabs(s), 1.0f) << drift;
  }
  line.buffer = owned;
}

}  // namespace
}  // namespace corvane
