/*
 * Checks an odd saturation curve, atan(0.375 x) / atan(2.5), that is read from a table and goes on
 * as a straight line past its end. The fixture initialises and builds a shaper before a test and
 * frees it afterwards, and shape() sends one sample through it in place. A shaper that was only
 * initialised must leave samples unchanged.
 */
#include "dsp/waveshaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvane {
namespace {

struct WaveshaperFixture : ::testing::Test {
  Waveshaper shaper;
  void SetUp() override {
    initWaveshaper(shaper);
    ASSERT_TRUE(buildWaveshaper(shaper));
  }
  void TearDown() override { freeWaveshaper(shaper); }
  float shape(float x) {
    runWaveshaper(shaper, &x, 1);
    return x;
  }
};

TEST_F(WaveshaperFixture, Table) {
  EXPECT_EQ(shaper.shapeLength, 512);
  EXPECT_EQ(shaper.drive, 1.0f);
  EXPECT_EQ(shaper.shapeTable[0], 0.0f);
  // Entry i is atan(2.5 i / 512) / atan(2.5), so the last one stops just short of 1.
  EXPECT_NEAR(shaper.shapeTable[511], 0.99943f, 1e-5);
}

TEST_F(WaveshaperFixture, KnownValues) {
  struct Case {
    float x, y;
  } cases[] = {{0.0f, 0.0f},     {1.0f, 0.30141f}, {-1.0f, -0.30141f}, {0.5f, 0.15572f},
               {4.0f, 0.82568f}, {7.0f, 1.01456f}, {10.0f, 1.1456f},   {-10.0f, -1.1456f}};
  // 10 lies on the line: from 0.99943 at x = 6.654 it climbs 3.346 * 0.0437 to 1.1456, where the
  // arctangent would give about 1.101.
  for (const auto& c : cases) EXPECT_NEAR(shape(c.x), c.y, 5e-5) << c.x;
}

TEST_F(WaveshaperFixture, FollowsTheArctangentAndContinuesStraight) {
  for (float x = 0.0f; x < 6.6f; x += 0.01f) {
    ASSERT_NEAR(shape(x), std::atan(0.375 * x) / std::atan(2.5), 2e-5) << x;
  }
  // Past the table the curve is a line of the last segment's slope.
  const float slope = (shape(20.0f) - shape(10.0f)) / 10.0f;
  EXPECT_NEAR(slope, 0.0437f, 1e-4);
  EXPECT_NEAR(shape(30.0f) - shape(20.0f), 10.0f * slope, 1e-4);
}

TEST_F(WaveshaperFixture, ExactlyOdd) {
  for (float x = 1e-6f; x < 40.0f; x *= 1.07f) {
    // No tolerance here: the sign must not influence rounding or the place read in the table.
    ASSERT_EQ(shape(-x), -shape(x)) << x;
  }
}

TEST_F(WaveshaperFixture, NonFiniteInputsTakeTheStraightBranch) {
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite or NaN position has no valid table index, so it must reach the line before any
  // conversion to an integer.
  EXPECT_EQ(shape(inf), inf);
  EXPECT_EQ(shape(-inf), -inf);
  EXPECT_TRUE(std::isnan(shape(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Waveshaper, WithoutTableSamplesPass) {
  Waveshaper shaper;
  initWaveshaper(shaper);
  std::vector<float> s = {0.5f, -3.0f, 12.0f};
  runWaveshaper(shaper, s.data(), 3);
  EXPECT_EQ(s, (std::vector<float>{0.5f, -3.0f, 12.0f}));
  freeWaveshaper(shaper);  // freeing the empty state is harmless
}

}  // namespace
}  // namespace corvane
